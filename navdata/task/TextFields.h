#pragma once

#include <string>
#include <string_view>

// Field values shared by the one-line texts of the task: the zone text, the task point text
// and the options text. Each reader keeps what it has when a value does not parse, and each
// writer writes what its reader reads back.

// The metres of a stored length ("500m", "1.2km", "1200ft"; a bare number is metres), or
// current when the text holds no digit (the length parser would read it as 0) or the number
// is not finite.
double StoredLengthOr(std::wstring_view value, double current);

// A coordinate of the file form (DDMM.mmmN, DDDMM.mmmE; "N/A" is unknown) through parse
// (ParseLatitudeFile or ParseLongitudeFile). A text that does not parse, or a coordinate off
// the globe (beyond 90 degrees of latitude or 180 of longitude), leaves the coordinate unknown
// and gives false: kept, it would be written back as a text that no longer reads.
bool TakeFileCoordinate(double (*parse)(std::wstring_view, bool&), std::wstring_view value,
                        double& coordinate);

// The file form of a longitude with a point (DDDMM.mmmE, "N/A" when unknown). A longitude a
// hair east of 180 degrees west rounds to 180 degrees west, which the reader refuses
// (longitudes lie in (-180, 180]): the same meridian is written as 180 degrees east.
std::wstring FormatLongitudeFileReadable(double lon);
