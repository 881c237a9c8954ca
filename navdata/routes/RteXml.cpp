// A route as a "Task" element of the waypoint and task XML file:
//
//   <Task nr="1">
//   	<name>Triangle</name>
//   	<Options time="0" isAAT="0"></Options>
//   	<Turnpoints>
//   		<Takeoff nr="1"><Point><name>Home</name><lat>..</lat><lon>..</lon></Point></Takeoff>
//   		<Turnpoint nr="2" wpnr="3" wpname="Buochs" wptype="Glider site">
//   			<Zone style=".." r1=".." ...></Zone>
//   		</Turnpoint>
//   		...
//   		<Landing nr="5"> ...

#include "config/xml/ZelXmlDomReader.h"
#include "config/xml/ZelXmlWriter.h"
#include "core/codec/TextBasics.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/task/ObsZone.h"
#include "navdata/waypoints/WpContainer.h"
#include "navdata/waypoints/WpXmlValues.h"

#include <string>
#include <string_view>

namespace {

bool IsElement(XmlNode node) {
    return node.type() == pugi::node_element;
}

bool NameIs(XmlNode node, std::string_view name) {
    return codec::EqualsNoCaseAscii(std::string_view(node.name()), name);
}

} // namespace

// Works in two passes over the children of "Turnpoints": the first counts them so that SetCount
// can size the route, the second puts each at its place. Sizing first lets children arrive in any
// order.
bool CRte::ReadXml(CZelXmlReader& reader, int& nr, CRteContainer& routes,
                   const std::vector<CWp*>* fileWaypoints, int* zoneBudget) {
    nr = -1;
    CZelXmlDoc* doc = reader.GetDoc();
    const XmlNode node = reader.GetNode();
    const CWpContainer* list = routes.GetWpContainer();
    // The lambda below relies on this test: without a file list it uses the container's list
    // unchecked.
    if (doc == nullptr || !node || (fileWaypoints == nullptr && list == nullptr)) {
        return false;
    }
    // The waypoint that a "wpnr" names: 1 .. the number of the file's (or the list's).
    const auto waypoint = [&](std::int32_t w) -> CWp* {
        if (fileWaypoints != nullptr) {
            return w >= 1 && static_cast<std::size_t>(w) <= fileWaypoints->size()
                       ? (*fileWaypoints)[static_cast<std::size_t>(w) - 1]
                       : nullptr;
        }
        return w >= 1 && w <= list->GetCount() ? list->At(w - 1) : nullptr;
    };

    std::int32_t number = 0;
    if (doc->GetAttribute(node, L"nr", number)) {
        // WriteXml adds the 1 that is taken off here, so "nr" 3 gives index 2.
        nr = number - 1;
    }
    name = doc->GetChildText(node, L"name", name);
    // The elements below are read through a reader of their own; the caller's stays on the
    // task.
    CZelXmlDomReader element(L"RteReader");
    element.SetDoc(doc);
    XmlNode child;
    if (doc->FindChild(node, L"Options", child)) {
        element.SetNode(child);
        options.ReadXml(&element);
    }
    XmlNode points;
    // A task without this element still succeeds with its name and options. SetCount is not
    // reached then, so positions already in the route stay.
    if (!doc->FindChild(node, L"Turnpoints", points)) {
        return true;
    }
    int count = 0;
    for (const XmlNode item : points.children()) {
        // Comments and text between elements are child nodes too and must not take a position. The
        // second pass applies the same test, so its order numbers agree with this count.
        if (IsElement(item) && count < kMaxPoints) {
            ++count;
        }
    }
    SetCount(count);
    int i = 0;
    for (const XmlNode item : points.children()) {
        if (!IsElement(item) || i >= count) {
            continue;
        }
        // The place: the number when it has one, else the order, but the takeoff first and
        // the landing last.
        int h = i++;
        std::int32_t place = 0;
        // With five children, "nr" 2 goes to index 1, an unnumbered "Landing" to 4 and an
        // unnumbered third "Turnpoint" to 2. The order number i advances for numbered elements as
        // well.
        if (doc->GetAttribute(item, L"nr", place) && place >= 1) {
            h = place - 1;
        } else if (NameIs(item, "Takeoff")) {
            h = 0;
        } else if (NameIs(item, "Landing")) {
            h = count - 1;
        }
        // A number beyond the count, such as 9 among five children, drops the whole element with
        // its point and zone.
        if (h < 0 || h >= count) {
            continue;
        }
        // Two children may claim the same place, and the later one wins entirely. Without this
        // reset, a later child lacking a point or a zone would keep the earlier one's.
        SetWaypoint(h, nullptr);
        RemoveZone(h);
        std::int32_t w = 0;
        XmlNode free;
        // A number that leads to no waypoint falls through to the "Point" child; with neither, the
        // position stays without a point.
        if (doc->GetAttribute(item, L"wpnr", w) && waypoint(w) != nullptr) {
            SetWaypoint(h, waypoint(w));
        } else if (doc->FindChild(item, L"Point", free)) {
            if (CWp* own = NewOwnPoint(h)) {
                own->name.Assign(doc->GetChildText(free, L"name", L""));
                ReadXmlPosition(*doc, free, own->lat, own->lon);
            }
        }
        XmlNode zoneElement;
        // The caller's counter goes down only for a zone really made. With 2 left and three zones
        // in the file, the third position keeps its point but takes the default zone.
        if (doc->FindChild(item, L"Zone", zoneElement) &&
            (zoneBudget == nullptr || *zoneBudget > 0)) {
            if (CObsZone* zone = NewZone(h)) {
                if (zoneBudget != nullptr) {
                    --*zoneBudget;
                }
                element.SetNode(zoneElement);
                zone->ReadXml(&element);
                // A route stores only zones of their own shape: the defaults are its positions
                // without a zone.
                zone->useDefaults = false;
            }
        }
    }
    return true;
}

// The caller has already begun the "Task" element and ends it afterwards. The number is written
// first because attributes belong to the start tag, ahead of any child.
bool CRte::WriteXml(CZelXmlWriter& writer, int index, const CRteContainer& routes,
                    const CWpNameRules* rules) const {
    const CWpContainer* list = routes.GetWpContainer();
    if (list == nullptr) {
        return false;
    }
    bool ok = writer.WriteIntAttribute(L"nr", index + 1);
    // The call stands left of && so that it runs even after a failure; the other way round, a
    // skipped call could leave BeginElement and EndElement unpaired.
    ok = writer.WriteTextElement(L"name", name) && ok;
    ok = writer.BeginElement(L"Options") && ok;
    ok = options.WriteXml(writer) && ok;
    ok = writer.EndElement() && ok;
    ok = writer.BeginElement(L"Turnpoints") && ok;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        const wchar_t* element = L"Turnpoint";
        // The first position is tested before the last, so a route with a single position writes
        // it as "Takeoff". With five, index 0 is the takeoff and index 4 the landing.
        if (i == 0) {
            element = L"Takeoff";
        } else if (i == count - 1) {
            element = L"Landing";
        }
        // A position without a point still gets its element, since ReadXml sizes the route by
        // counting them.
        ok = writer.BeginElement(element) && ok;
        ok = writer.WriteIntAttribute(L"nr", i + 1) && ok;
        const CWp* point = GetPoint(i);
        // Membership in the list decides the form, not IsOwnPoint: a waypoint that is not in this
        // list has no number to write and goes out as a free point.
        const int listIndex = point != nullptr ? list->IndexOf(point) : -1;
        if (listIndex >= 0) {
            ok = writer.WriteIntAttribute(L"wpnr", listIndex + 1) && ok;
            // ReadXml finds the waypoint by "wpnr" alone and does not look at this name or the
            // type after it.
            ok = writer.WriteAttribute(L"wpname", point->GetDisplayName(rules)) && ok;
            ok = writer.WriteAttribute(L"wptype", WaypointStyleText(point->style)) && ok;
        } else if (point != nullptr) {
            ok = writer.BeginElement(L"Point") && ok;
            ok = writer.WriteTextElement(L"name", point->GetDisplayName(rules)) && ok;
            ok = WriteXmlPosition(writer, point->lat, point->lon) && ok;
            ok = writer.EndElement() && ok;
        }
        if (const CObsZone* zone = GetZone(i)) {
            ok = writer.BeginElement(L"Zone") && ok;
            ok = zone->WriteXml(writer) && ok;
            ok = writer.EndElement() && ok;
        }
        ok = writer.EndElement() && ok;
    }
    ok = writer.EndElement() && ok;
    return ok;
}
