#!/usr/bin/env python3
"""Makes the demo data of mZelmar around the bundled flight.

    data/make_demo.py OUTDIR

writes into OUTDIR (created when missing):
  demo.zmt          terrain: shaded elevation areas, town dots and names, elevation grids
  demo.zmb          airspace: a control zone, a TMA, a restricted area and a glider sector
  demo.zmp          waypoints: the flight's airfield, its turn points and towns, with the
                    flown triangle as a related task
  Flights/Demo.Igc  the flight, replayed by the file reader
  Default.xml       a settings profile that replays the flight over these files

The flight (demo_flight.igc beside this script) is a public flight from the test files of the
igc-parser project (MIT licence): an ASW 19 flight of 4.3 hours over 250 km from near Cologne,
the B records cut to time, position and altitudes.

The terrain is made up: a low river plain around the airfield rising to hills in the east and
south. The airspaces are made up too and are no guide to real airspace. Only the Python
standard library is used.
"""

import math
import os
import shutil
import struct
import sys
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
FLIGHT = os.path.join(HERE, "demo_flight.igc")

# ---------------------------------------------------------------------------------------------
# The flight


def read_fixes(path):
    """(lat, lon, gps altitude) in degrees and metres of every B record."""
    fixes = []
    with open(path, "rb") as f:
        for raw in f:
            line = raw.decode("ascii", "replace").rstrip("\r\n")
            if len(line) < 35 or line[0] != "B":
                continue
            lat = int(line[7:9]) + int(line[9:14]) / 60000.0
            if line[14] == "S":
                lat = -lat
            lon = int(line[15:18]) + int(line[18:23]) / 60000.0
            if line[23] == "W":
                lon = -lon
            fixes.append((lat, lon, int(line[30:35])))
    return fixes


def distance_km(a, b):
    """Great-circle distance of two (lat, lon) points in degrees."""
    la1, lo1, la2, lo2 = map(math.radians, (a[0], a[1], b[0], b[1]))
    h = math.sin((la2 - la1) / 2) ** 2 + math.cos(la1) * math.cos(la2) * math.sin((lo2 - lo1) / 2) ** 2
    return 2 * 6371.0 * math.asin(min(1.0, math.sqrt(h)))


def flown_triangle(fixes):
    """Three fixes of the flight that span the largest triangle (on a thinned track)."""
    track = fixes[:: max(1, len(fixes) // 90)]
    best, corners = -1.0, (0, 0, 0)
    d = [[distance_km(p, q) for q in track] for p in track]
    n = len(track)
    for i in range(n):
        for j in range(i + 1, n):
            for k in range(j + 1, n):
                perimeter = d[i][j] + d[j][k] + d[k][i]
                if perimeter > best:
                    best, corners = perimeter, (i, j, k)
    return [track[i] for i in corners]


# ---------------------------------------------------------------------------------------------
# Terrain


def smoothstep(x):
    x = min(1.0, max(0.0, x))
    return x * x * (3 - 2 * x)


def elevation(lat, lon, home):
    """Made-up ground elevation in metres: a plain around the airfield, hills east and south."""
    east = smoothstep((lon - (home[1] + 0.05)) / 0.55)
    south = smoothstep(((home[0] - 0.2) - lat) / 0.35)
    hills = max(east, south)
    ridges = math.sin(lon * 23.0 + math.cos(lat * 17.0)) * math.sin(lat * 29.0 - lon * 7.0)
    valley = 0.5 + 0.5 * math.cos(lat * 41.0 + lon * 13.0)
    e = 40.0 + 420.0 * hills + hills * (90.0 * ridges - 60.0 * valley)
    return int(round(max(30.0, e)))


TOWNS = [  # name, lat, lon
    ("Cologne", 50.938, 6.960),
    ("Bonn", 50.735, 7.100),
    ("Leverkusen", 51.033, 6.985),
    ("Wuppertal", 51.256, 7.150),
    ("Gummersbach", 51.027, 7.565),
    ("Siegburg", 50.798, 7.205),
    ("Bergisch Gladbach", 50.992, 7.128),
    ("Dueren", 50.800, 6.482),
    ("Euskirchen", 50.660, 6.787),
    ("Solingen", 51.171, 7.083),
]


def zmt_bytes(west_deg, south_deg, cols, rows, home):
    tile_deg = 0.25
    steps = 60  # grid values every 15 seconds of arc, 61 per row and column
    units = 60000  # tile-local units across a tile
    tile = math.radians(tile_deg)
    unit = tile / units
    step = tile / steps
    row_length = steps + 1
    band = 50  # metres per shaded elevation band

    tiles = []
    for r in range(rows):
        for c in range(cols):
            tiles.append((west_deg + c * tile_deg, south_deg + r * tile_deg))

    def point(command, a, b):
        return struct.pack("<BHH", command, a, b)

    def header(block, elev, whole=False):
        return point(0x81 | (0x04 if whole else 0), block, elev & 0xFFFF)

    end_of_level = header(1, 0x7FFF)

    grids, level1, elements, labels = [], [], [], []
    longest = 1
    for x0, y0 in tiles:
        grid = []
        for i in range(row_length):
            lat = y0 + i * tile_deg / steps
            for j in range(row_length):
                grid.append(elevation(lat, x0 + j * tile_deg / steps, home))
        grids.append(grid)

        # The shaded layer: the tile in its lowest band, then each run of grid cells of a higher
        # band along a row as one rectangle.
        def cell_band(i, j):
            k = i * row_length + j
            mean = (grid[k] + grid[k + 1] + grid[k + row_length] + grid[k + row_length + 1]) / 4
            return int(mean // band) * band

        bands = [[cell_band(i, j) for j in range(steps)] for i in range(steps)]
        lowest = min(min(b) for b in bands)
        run = bytearray(header(1, lowest, whole=True))
        cell = units // steps
        for i in range(steps):
            j = 0
            while j < steps:
                k = j
                while k + 1 < steps and bands[i][k + 1] == bands[i][j]:
                    k += 1
                if bands[i][j] != lowest:
                    xa, xb = j * cell, (k + 1) * cell
                    ya, yb = i * cell, (i + 1) * cell
                    run += header(5, bands[i][j])
                    for x, y in ((xa, ya), (xa, yb), (xb, yb), (xb, ya)):
                        run += point(0x1F, x, y)
                    longest = max(longest, 4)
                j = k + 1
        run += end_of_level
        level1.append(bytes(run))

        # Towns: a dot in map-element list 5 and a label with the name.
        dots, names = bytearray(), bytearray()
        for name, lat, lon in TOWNS:
            if x0 <= lon < x0 + tile_deg and y0 <= lat < y0 + tile_deg:
                x = int((lon - x0) / tile_deg * units)
                y = int((lat - y0) / tile_deg * units)
                dots += point(0xA0 | 0x1F, x, y)
                text = name.encode("ascii")
                names += struct.pack("<BHHB", 0, x, y, len(text)) + text
        elements.append(bytes(dots))
        labels.append(bytes(names))

    count = len(tiles)
    out = bytearray(241 + 88 * count)
    out[0:4] = b"\x1cZMT"
    struct.pack_into("<I", out, 132, count)
    struct.pack_into("<ffff", out, 148, math.radians(west_deg),
                     math.radians(south_deg + rows * tile_deg),
                     math.radians(west_deg + cols * tile_deg), math.radians(south_deg))
    struct.pack_into("<ddd", out, 192, unit, tile, tile)
    out[216] = 0
    struct.pack_into("<ddi", out, 217, step, step, row_length)
    for n, (x0, y0) in enumerate(tiles):
        struct.pack_into("<dd", out, 241 + 88 * n, math.radians(x0), math.radians(y0))

    def record(n, field, *values):
        struct.pack_into("<" + "I" * len(values), out, 241 + 88 * n + field, *values)

    # Sections 0-2: level-1 areas, then levels 2 and 3 with nothing but their end.
    section = len(out)
    struct.pack_into("<I", out, 172, section)
    for n in range(count):
        record(n, 16, len(out) - section, len(level1[n]) // 5)
        out += level1[n]
    for level in (1, 2):
        section = len(out)
        struct.pack_into("<I", out, 172 + 4 * level, section)
        for n in range(count):
            record(n, 16 + 8 * level, len(out) - section, 1)
        out += end_of_level
    # Section 3: map elements (only list 5, the towns) and the labels.
    section = len(out)
    struct.pack_into("<I", out, 184, section)
    for n in range(count):
        for slot in range(3):
            record(n, 40 + 8 * slot, len(out) - section, 0)
        record(n, 64, len(out) - section, len(elements[n]) // 5)
        out += elements[n]
        record(n, 72, len(out) - section, len(labels[n]))
        out += labels[n]
    struct.pack_into("<I", out, 136, longest)
    # The elevation grids, last and on an even offset.
    if len(out) % 2:
        out += b"\0"
    section = len(out)
    struct.pack_into("<I", out, 188, section)
    for n in range(count):
        record(n, 80, len(out) - section)
        out += struct.pack("<%dh" % len(grids[n]), *grids[n])
    return bytes(out)


# ---------------------------------------------------------------------------------------------
# Airspace

ZMB_SCALE = 1.0 / 1048576.0  # radians per unit of the point stream (about 6 m)

# Limit kinds.
GND, MSL, FL = 1, 2, 3


def circle(lat, lon, radius_km, points=36):
    out = []
    for k in range(points):
        a = 2 * math.pi * k / points
        dlat = radius_km / 111.2 * math.cos(a)
        dlon = radius_km / (111.2 * math.cos(math.radians(lat))) * math.sin(a)
        out.append((lat + dlat, lon + dlon))
    return out


def zmb_bytes(airspaces):
    """airspaces: (name, type, class, lower kind, lower m, upper kind, upper m, [(lat, lon)])."""
    record_size, point_size = 30, 5
    stream = bytearray()
    records = []
    largest = 0
    for name, kind, cls, lkind, lower, ukind, upper, outline in airspaces:
        ring = outline + [outline[0]]  # closed: the first point again at the end
        west_u = math.floor(min(math.radians(p[1]) for p in ring) / ZMB_SCALE)
        south_u = math.floor(min(math.radians(p[0]) for p in ring) / ZMB_SCALE)
        offset = len(stream)
        max_x = max_y = 0
        for lat, lon in ring:
            x = int(round(math.radians(lon) / ZMB_SCALE)) - west_u
            y = int(round(math.radians(lat) / ZMB_SCALE)) - south_u
            if not (0 <= x <= 32767 and 0 <= y <= 32767):
                raise ValueError("airspace %s too large for one origin" % name)
            max_x, max_y = max(max_x, x), max(max_y, y)
            stream += struct.pack("<Bhh", 0x01, x, y)
        largest = max(largest, len(ring))
        text = name.encode("latin-1")[:63]
        stream += struct.pack("<B4x", 0x40 | len(text)) + text
        west, south = west_u * ZMB_SCALE, south_u * ZMB_SCALE
        records.append(struct.pack("<ffffBBhhIi", west, south + max_y * ZMB_SCALE,
                                   west + max_x * ZMB_SCALE, south,
                                   (kind & 0x0F) | ((cls & 0x07) << 4),
                                   (lkind & 0x0F) | ((ukind & 0x0F) << 4),
                                   lower, upper, offset, 0))
    head = bytearray(206)
    head[0:4] = b"\xc2ZMB"
    head[132], head[133] = 1, 0
    table = 206
    struct.pack_into("<IIII", head, 154, record_size, point_size, len(records), largest)
    struct.pack_into("<fII", head, 194, ZMB_SCALE, table, table + record_size * len(records))
    return bytes(head) + b"".join(records) + bytes(stream)


# ---------------------------------------------------------------------------------------------
# Waypoints


def zmp_lat(lat):
    a = abs(lat)
    d = int(a)
    return "%02d%06.3f%s" % (d, (a - d) * 60, "N" if lat >= 0 else "S")


def zmp_lon(lon):
    a = abs(lon)
    d = int(a)
    return "%03d%06.3f%s" % (d, (a - d) * 60, "E" if lon >= 0 else "W")


def zmp_text(home, turns, elev_at):
    lines = ["name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc"]
    field = (home[0], home[1])
    lines.append('"Demo Field",DEMO,DE,%s,%s,%.1fm,5,70,800.0m,"123.500","Airfield of the demo flight"'
                 % (zmp_lat(field[0]), zmp_lon(field[1]), elev_at(*field)))
    for n, (lat, lon, _) in enumerate(turns, 1):
        lines.append('"Turn %d",TP%d,DE,%s,%s,%.1fm,1,,,,"Turn point of the demo triangle"'
                     % (n, n, zmp_lat(lat), zmp_lon(lon), elev_at(lat, lon)))
    for name, lat, lon in TOWNS:
        lines.append('"%s",,DE,%s,%s,%.1fm,1,,,,"Town"'
                     % (name, zmp_lat(lat), zmp_lon(lon), elev_at(lat, lon)))
    lines.append("-----Related Tasks-----")
    lines.append('"Demo triangle","???","Demo Field","Turn 1","Turn 2","Turn 3","Demo Field","???"')
    return "\r\n".join(lines) + "\r\n"


# ---------------------------------------------------------------------------------------------
# Profile


def profile_text(folder):
    def path(name):
        return escape(os.path.join(folder, name))

    return "\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        "<CONFIG>",
        "\t<VERSION>",
        "\t\t<VERSION>2.3</VERSION>",
        "\t</VERSION>",
        "\t<SYSTEM>",
        "\t\t<READER>3</READER>",
        "\t\t<FILETERRAIN>%s</FILETERRAIN>" % path("demo.zmt"),
        "\t\t<FILEWAYPOINTS>%s</FILEWAYPOINTS>" % path("demo.zmp"),
        "\t\t<FILEAIRSPACE>%s</FILEAIRSPACE>" % path("demo.zmb"),
        "\t\t<FOLDERFLIGHTS>%s/</FOLDERFLIGHTS>" % path("Flights"),
        "\t</SYSTEM>",
        "\t<FILEREADER>",
        "\t\t<DATARATE>20</DATARATE>",
        "\t\t<FILENAME>%s</FILENAME>" % path(os.path.join("Flights", "Demo.Igc")),
        "\t\t<REPEAT>-1</REPEAT>",
        "\t</FILEREADER>",
        "</CONFIG>",
        "",
    ])


# ---------------------------------------------------------------------------------------------


def write(path, data):
    """Whole or not at all: a temporary file renamed over the old one."""
    temp = path + ".tmp"
    with open(temp, "wb") as f:
        f.write(data)
        f.flush()
        os.fsync(f.fileno())
    os.replace(temp, path)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: make_demo.py OUTDIR\n")
        return 2
    folder = os.path.abspath(argv[1])
    os.makedirs(os.path.join(folder, "Flights"), exist_ok=True)

    fixes = read_fixes(FLIGHT)
    if not fixes:
        sys.stderr.write("make_demo.py: no fixes in %s\n" % FLIGHT)
        return 1
    home = fixes[0][:2]
    turns = flown_triangle(fixes)

    # Terrain: whole quarter degrees around the flight with a margin of one tile.
    lats = [f[0] for f in fixes]
    lons = [f[1] for f in fixes]
    west = math.floor(min(lons) * 4) / 4 - 0.25
    south = math.floor(min(lats) * 4) / 4 - 0.25
    cols = int(math.ceil((max(lons) + 0.25 - west) * 4))
    rows = int(math.ceil((max(lats) + 0.25 - south) * 4))
    write(os.path.join(folder, "demo.zmt"), zmt_bytes(west, south, cols, rows, home))

    ft = 0.3048
    airspaces = [
        ("Demo CTR", 1, 4, GND, 0, MSL, int(2500 * ft), circle(50.866, 7.143, 10)),
        ("Demo TMA", 6, 4, MSL, int(2500 * ft), FL, int(6500 * ft), circle(50.866, 7.143, 28, 48)),
        ("ED-R Demo", 2, 0, GND, 0, FL, int(10000 * ft), circle(50.62, 6.95, 5)),
        ("Glider sector Demo", 10, 0, MSL, 600, MSL, 1500,
         [(51.10, 7.30), (51.20, 7.30), (51.20, 7.45), (51.10, 7.45)]),
    ]
    write(os.path.join(folder, "demo.zmb"), zmb_bytes(airspaces))

    write(os.path.join(folder, "demo.zmp"),
          zmp_text(home, turns, lambda lat, lon: float(elevation(lat, lon, home))).encode("latin-1"))
    with open(FLIGHT, "rb") as f:
        write(os.path.join(folder, "Flights", "Demo.Igc"), f.read())
    write(os.path.join(folder, "Default.xml"), profile_text(folder).encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
