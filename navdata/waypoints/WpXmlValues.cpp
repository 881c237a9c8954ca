#include "navdata/waypoints/WpXmlValues.h"

#include "config/xml/ZelXmlWriter.h"
#include "core/geo/Units.h"
#include "core/types/Unknown.h"

#include <cmath>
#include <string>

bool ReadXmlNumber(const CZelXmlDoc& doc, XmlNode node, std::wstring_view child, double& value) {
    XmlNode element;
    double number = 0.0;
    if (!doc.FindChild(node, child, element) || !doc.GetNodeValue(element.first_child(), number) ||
        !std::isfinite(number)) {
        return false;
    }
    value = number;
    return true;
}

bool ReadXmlPosition(const CZelXmlDoc& doc, XmlNode point, double& lat, double& lon) {
    bool onGlobe = true;
    double degrees = 0.0;
    if (ReadXmlNumber(doc, point, L"lat", degrees)) {
        if (std::fabs(degrees) <= 90.0) {
            lat = degrees * kRadiansPerDegree;
        } else {
            lat = UnknownValue;
            onGlobe = false;
        }
    }
    if (ReadXmlNumber(doc, point, L"lon", degrees)) {
        if (std::fabs(degrees) <= 180.0) {
            lon = (degrees == -180.0 ? 180.0 : degrees) * kRadiansPerDegree;
        } else {
            lon = UnknownValue;
            onGlobe = false;
        }
    }
    return onGlobe;
}

bool WriteXmlPosition(CZelXmlWriter& writer, double lat, double lon) {
    bool ok = true;
    if (!IsUnknown(lat) && std::isfinite(lat)) {
        ok = writer.WriteDoubleElement(L"lat", lat * kDegreesPerRadian);
    }
    if (!IsUnknown(lon) && std::isfinite(lon)) {
        double degrees = lon * kDegreesPerRadian;
        if (degrees <= -180.0) {
            degrees += 360.0;
        }
        ok = writer.WriteDoubleElement(L"lon", degrees) && ok;
    }
    return ok;
}
