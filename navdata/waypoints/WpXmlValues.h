#pragma once

#include "config/xml/ZelXmlDoc.h"

#include <string_view>

class CZelXmlWriter;

// The numbers of the waypoint and task XML file as its waypoints and free route points keep
// them: positions in degrees in the file and radians in memory, checked to lie on the globe as
// the zmp reader checks them.

// The number in the text of the named child element. False (value untouched) when the child
// is absent, empty, or holds no finite number.
bool ReadXmlNumber(const CZelXmlDoc& doc, XmlNode node, std::wstring_view child, double& value);

// The "lat" and "lon" children (degrees) of a "Point" element into radians, each only when it
// holds a number. False, with the coordinate unknown, for a latitude beyond 90 degrees or a
// longitude beyond 180 (180 degrees west included: that meridian is 180 east).
bool ReadXmlPosition(const CZelXmlDoc& doc, XmlNode point, double& lat, double& lon);

// The "lat" and "lon" elements in degrees, each only when known; a longitude at 180 degrees
// west is written as 180 east, which reads again.
bool WriteXmlPosition(CZelXmlWriter& writer, double lat, double lon);
