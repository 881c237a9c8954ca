// The waypoint and task XML file: the waypoints and the related tasks (the routes) in one UTF-8
// document, read through the XML document layer and written by its fast writer, which escapes
// what XML needs escaped and drops what it cannot hold.
//
//   <Points>
//   	<Waypoints>
//   		<Waypoint nr="1">
//   			<Point><name>Buochs</name><lat>46.974</lat><lon>8.399</lon></Point>
//   			<elev>450</elev> <type>Glider site</type> <rwdir>1.047</rwdir> ...
//   	<Tasks>
//   		<Task nr="1"> <name>..</name> <Options time=".." isAAT=".."/> <Turnpoints> ...

#include "config/xml/ZelXmlDomReader.h"
#include "config/xml/ZelXmlFastWriter.h"
#include "core/geo/Units.h"
#include "core/text/StrBuffer.h"
#include "core/types/Unknown.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/waypoints/WpContainer.h"
#include "navdata/waypoints/WpNameRules.h"
#include "navdata/waypoints/WpXmlValues.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// The most zones one file gives its routes (each with its kept track is a few KiB); the zones
// beyond are not read, so that a hostile file cannot claim all memory.
constexpr int kMaxFileZones = 10000;

int PoolSize(int spare, long long count) {
    return static_cast<int>(std::clamp<long long>(std::max(spare, 0) + count, 0, INT_MAX));
}

} // namespace

// ---- one waypoint ------------------------------------------------------------------------------

int CWp::XmlStringSize(const CZelXmlReader& reader) {
    const CZelXmlDoc* doc = reader.GetDoc();
    const XmlNode node = reader.GetNode();
    if (doc == nullptr || !node) {
        return 5;
    }
    long long size = 5;
    XmlNode point;
    if (doc->FindChild(node, L"Point", point)) {
        size += static_cast<long long>(doc->GetChildText(point, L"name", L"").size());
    }
    for (const wchar_t* child : {L"code", L"country", L"freq", L"desc"}) {
        size += static_cast<long long>(doc->GetChildText(node, child, L"").size());
    }
    return static_cast<int>(std::min<long long>(size, INT_MAX));
}

bool CWp::ReadXml(const CZelXmlReader& reader, CStrBuffer* strings, int& nr) {
    nr = -1;
    const CZelXmlDoc* doc = reader.GetDoc();
    const XmlNode node = reader.GetNode();
    if (doc == nullptr || !node) {
        return false;
    }
    std::int32_t number = 0;
    if (doc->GetAttribute(node, L"nr", number)) {
        nr = number - 1;
    }
    const auto text = [&](CWpText& field, std::wstring_view value) {
        if (strings != nullptr) {
            field.Share(strings->AddText(value));
        } else {
            field.Assign(value);
        }
    };
    FreeStrings();
    if (strings != nullptr) {
        flags |= kSharedStrings;
    } else {
        flags &= ~kSharedStrings;
    }

    bool onGlobe = true;
    XmlNode point;
    if (doc->FindChild(node, L"Point", point)) {
        text(name, doc->GetChildText(point, L"name", L""));
        onGlobe = ReadXmlPosition(*doc, point, lat, lon);
    }
    ReadXmlNumber(*doc, node, L"elev", elev);
    text(country, doc->GetChildText(node, L"country", L""));
    text(code, doc->GetChildText(node, L"code", L""));
    text(desc, doc->GetChildText(node, L"desc", L""));
    XmlNode type;
    if (doc->FindChild(node, L"type", type)) {
        style = std::max(TableIdOfText(WaypointStyleTable, doc->GetChildText(node, L"type", L"")),
                         static_cast<int>(kWpStyleUnknown));
    }
    ReadXmlNumber(*doc, node, L"rwdir", rwdir);
    ReadXmlNumber(*doc, node, L"rwlen", rwlen);
    text(freq, doc->GetChildText(node, L"freq", L""));
    return onGlobe;
}

bool CWp::WriteXml(CZelXmlWriter& writer, int index, const CWpNameRules* rules) const {
    bool ok = writer.WriteIntAttribute(L"nr", index + 1);
    ok = writer.BeginElement(L"Point") && ok;
    ok = writer.WriteTextElement(L"name", GetDisplayName(rules)) && ok;
    ok = WriteXmlPosition(writer, lat, lon) && ok;
    ok = writer.EndElement() && ok;
    if (IsKnown(elev)) {
        ok = writer.WriteDoubleElement(L"elev", elev) && ok;
    }
    for (const auto& [element, value] :
         {std::pair{L"country", &country}, std::pair{L"code", &code}, std::pair{L"desc", &desc}}) {
        if (!value->IsEmpty()) {
            ok = writer.WriteTextElement(element, value->View()) && ok;
        }
    }
    ok = writer.WriteTextElement(L"type", WaypointStyleText(style)) && ok;
    if (IsKnown(rwdir)) {
        ok = writer.WriteDoubleElement(L"rwdir", rwdir) && ok;
    }
    if (IsKnown(rwlen)) {
        ok = writer.WriteDoubleElement(L"rwlen", rwlen) && ok;
    }
    if (!freq.IsEmpty()) {
        ok = writer.WriteTextElement(L"freq", freq.View()) && ok;
    }
    return ok;
}

// ---- the file ----------------------------------------------------------------------------------

bool CWpContainer::LoadXml(const std::wstring& path, int& error) {
    error = 0;
    StartRead();
    CZelXmlDoc doc(L"WpLoadXml");
    if (!doc.Load(path)) {
        error = kErrorOpen;
        return false;
    }
    CZelXmlDomReader reader(L"WpLoadReader");
    reader.SetDoc(&doc);
    const XmlNode root = doc.GetRoot();

    // The file's waypoints in document order, the numbers the tasks refer to them by; null for
    // one that was not loaded.
    std::vector<CWp*> byNumber;
    XmlNode list;
    if (doc.FindChild(root, L"Waypoints", list)) {
        long long n = 0;
        long long chars = 0;
        for (const XmlNode child : list.children("Waypoint")) {
            reader.SetNode(child);
            chars += CWp::XmlStringSize(reader);
            ++n;
        }
        AllocSlots(PoolSize(SpareSlots(), n));
        m_strings = std::make_unique<CStrBuffer>(
            L"WaypointContainerStrings", static_cast<int>(std::min<long long>(chars, INT_MAX - 2)));
        for (const XmlNode child : list.children("Waypoint")) {
            CWp* wp = NextFresh();
            if (wp == nullptr) {
                break; // the pool holds no more: the largest pool there is
            }
            reader.SetNode(child);
            int nr = -1;
            if (wp->ReadXml(reader, m_strings.get(), nr)) {
                Accept(*wp);
                byNumber.push_back(wp);
            } else {
                MakeFresh(*wp); // the next waypoint takes the record
                byNumber.push_back(nullptr);
            }
        }
    }
    m_modified = false;

    XmlNode tasks;
    if (m_routes != nullptr && doc.FindChild(root, L"Tasks", tasks)) {
        CRteContainer& routes = *m_routes;
        const auto taskElements = tasks.children("Task");
        const long long m = std::distance(taskElements.begin(), taskElements.end());
        routes.AllocSlots(PoolSize(CRteContainer::SpareSlots(), m));
        int zonesLeft = kMaxFileZones;
        for (const XmlNode child : taskElements) {
            if (!routes.HasFreeSlot()) {
                break;
            }
            CRte* route = routes.AddNew();
            reader.SetNode(child);
            int nr = -1;
            route->ReadXml(reader, nr, routes, &byNumber, &zonesLeft);
        }
        routes.SetModified(false);
    }
    return true;
}

bool CWpContainer::SaveXml(const std::wstring& path, int& error) {
    error = 0;
    m_lastSaveErrno = 0;
    CZelXmlFastWriter writer(L"WpSaveXml");
    if (!writer.Open(path, L"Points")) {
        m_lastSaveErrno = writer.GetFileError();
        error = kErrorOpen;
        return false;
    }
    bool ok = writer.BeginElement(L"Waypoints");
    for (int i = 0; i < GetCount(); ++i) {
        if (const CWp* wp = At(i)) {
            ok = writer.BeginElement(L"Waypoint") && ok;
            ok = wp->WriteXml(writer, i, &m_nameRules) && ok;
            ok = writer.EndElement() && ok;
        }
    }
    ok = writer.EndElement() && ok;
    if (m_routes != nullptr) {
        ok = writer.BeginElement(L"Tasks") && ok;
        for (int i = 0; i < m_routes->GetCount(); ++i) {
            if (const CRte* route = m_routes->At(i)) {
                ok = writer.BeginElement(L"Task") && ok;
                ok = route->WriteXml(writer, i, *m_routes, &m_nameRules) && ok;
                ok = writer.EndElement() && ok;
            }
        }
        ok = writer.EndElement() && ok;
    }
    // Only a whole file replaces the old one (a writer not closed leaves it); until then the
    // edits count as not saved.
    if (!ok || !writer.Close()) {
        m_lastSaveErrno = writer.GetFileError();
        error = kErrorSave;
        return false;
    }
    MarkSaved();
    return true;
}
