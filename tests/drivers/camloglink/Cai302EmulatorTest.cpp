// The CAI302 emulator driven with raw bytes, no driver code: the driver's tests stand on its
// answers, checks, speed switch, flight blocks, written records and faults being right.

#include "support/emulators/Cai302Emulator.h"
#include "support/Eventually.h"
#include "support/emulators/PtyDevice.h"
#include "support/emulators/TerminalEnd.h"

#include <gtest/gtest.h>

namespace {

using test::Cai302Emulator;
using Bytes = std::vector<std::uint8_t>;

// Feeds the bytes and collects everything the recorder then has to say.
std::string Exchange(Cai302Emulator& cai, const std::string& in) {
    // The whole input goes in before any output is taken, so the answers to several commands in
    // one call come back joined: two breaks give two prompts in a row.
    for (char c : in) {
        cai.Feed(static_cast<std::uint8_t>(c));
    }
    std::string out;
    // TakeOutput hands out a chunk per call, and an empty chunk means nothing is left. An empty
    // result from Exchange therefore means the recorder stayed silent, which is how the tests
    // below check that a command was ignored.
    for (std::string chunk = cai.TakeOutput(4096); !chunk.empty(); chunk = cai.TakeOutput(4096)) {
        out += chunk;
    }
    return out;
}

// Enters a mode the way the driver does: a break, then the mode command.
void Enter(Cai302Emulator& cai, const char* mode) {
    // A failed ASSERT in this helper returns from Enter alone. The calling test goes on, so a mode
    // that was not entered shows up again in the checks that follow.
    ASSERT_EQ(Cai302Emulator::kPromptSize, Exchange(cai, "\x03").size());
    ASSERT_FALSE(Exchange(cai, std::string(mode) + "\r").empty());
}

unsigned Byte(const std::string& s, std::size_t i) {
    // The cast keeps bytes from 0x80 up positive: a signed char holding 0xFF would otherwise widen
    // to 0xFFFFFFFF. at() throws on a short answer instead of reading past its end.
    return static_cast<unsigned char>(s.at(i));
}

unsigned Be16(const std::string& s, std::size_t i) {
    // High byte first: 0x04 0x0D gives 1037, the length of a data block's answer.
    return Byte(s, i) << 8 | Byte(s, i + 1);
}

std::uint32_t Be32(const std::string& s, std::size_t i) {
    // Two big-endian halves: 0x0337 and 0xF980 give 54000000, the raw latitude of the equator.
    return static_cast<std::uint32_t>(Be16(s, i)) << 16 | Be16(s, i + 2);
}

unsigned XorOf(const std::string& s, std::size_t from = 0, std::size_t to = std::string::npos) {
    unsigned x = 0;
    // The range is [from, to), cut at the end of the string, so the default runs to the end and a
    // start past the end gives 0.
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) {
        x ^= Byte(s, i);
    }
    return x;
}

// Whether the answer is a well-formed short answer to the command (without its CR).
bool ShortOk(const std::string& a, const std::string& command) {
    // Byte 0 is the length of the whole answer, itself included, byte 1 the XOR of the command,
    // byte 2 the XOR of everything from byte 3. For "W" that is 41, 0x57 and the XOR of 38 data
    // bytes. The size test comes first so that the reads after it stay inside the string.
    return a.size() >= 3 && Byte(a, 0) == a.size() && Byte(a, 1) == XorOf(command) &&
           Byte(a, 2) == XorOf(a, 3);
}

bool BlockOk(const std::string& a, const std::string& command) {
    // A block answer has a two-byte length, the command's XOR, a two-byte sum and then the data
    // from byte 5. For "D" the length is 321, which leaves 316 data bytes.
    if (a.size() < 5 || Be16(a, 0) != a.size() || Byte(a, 2) != XorOf(command)) {
        return false;
    }
    unsigned sum = 0;
    for (std::size_t i = 5; i < a.size(); ++i) {
        sum += Byte(a, i);
    }
    // Only the low 16 bits of the sum are sent. A full data block can pass them: 1032 bytes of 255
    // add up to 263160, which is sent as 1016.
    return Be16(a, 3) == (sum & 0xFFFF);
}

std::string Igc(std::size_t n) {
    std::string s;
    // A record is 37 bytes long and carries a rising number, so a block that is repeated, skipped
    // or shifted changes the joined file. The last record is cut to reach the exact size: 100
    // bytes take three records, 111 bytes, less 11.
    for (std::size_t i = 0; s.size() < n; ++i) {
        s += "B" + std::to_string(100000 + i) + "5100000N00700000EA0010001000\r\n";
    }
    s.resize(n);
    return s;
}

Bytes Security() {
    Bytes b(201);
    for (std::size_t i = 0; i < b.size(); ++i) {
        // The values fall from 255 to 55 without a repeat, so a lost or displaced byte cannot go
        // unnoticed.
        b[i] = static_cast<std::uint8_t>(255 - i);
    }
    return b;
}

void AddFlights(Cai302Emulator& cai, int count, const std::string& igc = Igc(100),
                int blockSize = 1024) {
    for (int i = 0; i < count; ++i) {
        // The index goes into both the start second and the pilot's name, which lets the directory
        // test tell which flight an entry belongs to.
        cai.AddFlight({4, 11, 5}, {10, 0, static_cast<std::uint8_t>(i)}, {4, 11, 5}, {12, 30, 0},
                      "Pilot " + std::to_string(i), igc, Security(), blockSize);
    }
}

TEST(Cai302Emulator, AnswersEveryCommandWithItsLengthAndChecks) {
    struct Case {
        const char* mode;
        const char* command;
        // The length counts the whole answer, check bytes included.
        std::size_t length;
        bool block;
    };
    Cai302Emulator cai;
    cai.SetIdentity("ABC123456");
    AddFlights(cai, 1);
    cai.SetWaypointRecords({Cai302Emulator::WaypointRecord(1, 2, 3, "A", "B")});
    // The order matters: "B N" and "B S" are answered because "B 64" has selected the first flight
    // before them. "B 65" names a second flight that does not exist, so it stands after them.
    const Case cases[] = {
        {"upl 1", "W", 41, false},       {"upl 1", "B 196", 300, true},
        {"upl 1", "B 64", 16, true},     {"upl 1", "B N", 1037, true},
        {"upl 1", "B S", 214, true},     {"upl 1", "B 65", 16, true},
        {"upl 1", "O", 11, false},       {"upl 1", "O 128", 44 + 9, false},
        {"upl 1", "G", 10, false},       {"upl 1", "G 0", 30 + 9, false},
        {"upl 1", "D", 321, true},       {"upl 1", "C", 12, false},
        {"upl 1", "C 0", 32 + 9, false}, {"dow 1", "D,255", 9, false},
        {"dow 1", "c,-1", 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The mode is entered anew for every case, with a break. "B N" still finds the flight that
        // "B 64" selected in the case before, so the selection outlasts a break.
        Enter(cai, c.mode);
        const std::string a = Exchange(cai, std::string(c.command) + "\r");
        EXPECT_EQ(c.length, a.size());
        EXPECT_TRUE(c.block ? BlockOk(a, c.command) : ShortOk(a, c.command));
    }
    // The last case ended a waypoint download in which no line was sent, and that leaves an empty
    // list. Without setting the record again, the count checked below would be 0.
    cai.SetWaypointRecords({Cai302Emulator::WaypointRecord(1, 2, 3, "A", "B")}); // "c,-1" ended
    Enter(cai, "upl 1");
    const std::string w = Exchange(cai, "W\r");
    EXPECT_EQ("ABC123456", w.substr(18, 9));
    // A flight number past the last one gets a well-formed answer with 'N' in it, while a waypoint
    // number past the last one gets silence.
    EXPECT_EQ('N', Exchange(cai, "B 65\r").at(5)); // one flight only
    // The reported record size is 9 less than the length of the answer that brings the record: 44
    // against 53 for "O 128", 30 against 39 for "G 0" and 32 against 41 for "C 0". Three of the 9
    // are the check bytes.
    EXPECT_EQ(44u, Byte(Exchange(cai, "O\r"), 4));
    EXPECT_EQ(30u, Byte(Exchange(cai, "G\r"), 3));
    const std::string count = Exchange(cai, "C\r");
    EXPECT_EQ(1u, Be16(count, 3));
    EXPECT_EQ(32u, Byte(count, 5));
    EXPECT_TRUE(Exchange(cai, "C 1\r").empty()); // no such waypoint
    EXPECT_TRUE(Exchange(cai, "xyz\r").empty());
}

TEST(Cai302Emulator, ModesArePromptUploadAndDownload) {
    Cai302Emulator cai;
    // Every break byte is answered, so a break sent again after a lost prompt is too.
    EXPECT_EQ(std::string(Cai302Emulator::kPrompt) + Cai302Emulator::kPrompt,
              Exchange(cai, "\x03\x03"));
    EXPECT_TRUE(Exchange(cai, "W\r").empty()); // no mode yet
    EXPECT_EQ(25u, Exchange(cai, "upl 1\r").size());
    EXPECT_EQ(41u, Exchange(cai, "W\r").size());
    EXPECT_TRUE(Exchange(cai, "D,255\r").empty()); // a write in upload mode
    EXPECT_EQ(27u, Exchange(cai, "dow 1\r").size());
    EXPECT_TRUE(Exchange(cai, "W\r").empty()); // a read in download mode
    EXPECT_EQ(9u, Exchange(cai, "D,255\r").size());
    // A break drops a half-typed line and the mode.
    EXPECT_EQ(22u, Exchange(cai, "D,2\x03").size());
    // Had "D,2" survived the break, this would complete "D,255".
    EXPECT_TRUE(Exchange(cai, "55\r").empty());
    // The log holds finished lines without their CR, answered or not. Breaks and the dropped "D,2"
    // are not in it.
    EXPECT_EQ((std::vector<std::string>{"W", "upl 1", "W", "D,255", "dow 1", "W", "D,255", "55"}),
              cai.Commands());
}

TEST(Cai302Emulator, AnswersOnlyAtItsOwnSpeed) {
    Cai302Emulator cai;
    EXPECT_EQ(4800, cai.Baud());
    // Two speeds are in play: SetLineBaud is the speed of the host's side, Baud() the recorder's
    // own. While they differ, a break gets no answer.
    cai.SetLineBaud(9600);
    EXPECT_TRUE(Exchange(cai, "\x03").empty());
    cai.SetLineBaud(4800);
    EXPECT_EQ(22u, Exchange(cai, "\x03").size());
    for (const char* ignored : {"BAU 3\r", "BAU 12\r", "BAU x\r"}) {
        EXPECT_TRUE(Exchange(cai, ignored).empty());
        EXPECT_EQ(4800, cai.Baud());
    }
    // The switch itself is not answered. Its success shows in Baud() and in the prompt once the
    // line has followed.
    EXPECT_TRUE(Exchange(cai, "BAU 10\r").empty());
    EXPECT_EQ(57600, cai.Baud());
    EXPECT_TRUE(Exchange(cai, "\x03").empty()); // the line still runs at 4800
    cai.SetLineBaud(57600);
    EXPECT_EQ(22u, Exchange(cai, "\x03").size());
    // An answer not taken before the line changes speed is lost.
    cai.Feed('x');
    cai.Feed(0x03);
    cai.SetLineBaud(4800);
    cai.SetLineBaud(57600);
    EXPECT_TRUE(Exchange(cai, "").empty());
    EXPECT_TRUE(Exchange(cai, "BAU 6\r").empty());
    EXPECT_EQ(4800, cai.Baud());
    // The raw log keeps the 'x' that the break dropped, unlike Commands(). The nine bytes are the
    // break sent at 57600, the two fed by hand and the six of "BAU 6" with its CR.
    EXPECT_EQ(std::string("\x03x\x03") + "BAU 6\r",
              cai.Received().substr(cai.Received().size() - 9));
    const int codes[] = {4, 5, 6, 7, 8, 9, 10, 11};
    const int bauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(bauds[i], Cai302Emulator::BaudOfCode(codes[i]));
    }
    // 0 stands for a code without a speed, as with the ignored "BAU 3" above.
    EXPECT_EQ(0, Cai302Emulator::BaudOfCode(3));
}

TEST(Cai302Emulator, DirectoryListsTwentyFlightsInThreeBlocks) {
    Cai302Emulator cai;
    AddFlights(cai, 20);
    Enter(cai, "upl 1");
    // Eight entries fit a block, so 20 flights fill 8, 8 and 4. The fourth block is still
    // answered, with every entry empty.
    const std::size_t entries[] = {8, 8, 4, 0};
    for (int b = 0; b < 4; ++b) {
        const std::string cmd = "B " + std::to_string(196 + b);
        const std::string a = Exchange(cai, cmd + "\r");
        ASSERT_TRUE(BlockOk(a, cmd));
        // The total stands in the first block only; the later ones carry 0 there.
        EXPECT_EQ(b == 0 ? 20u : 0u, Byte(a, 5));
        for (std::size_t k = 0; k < 8; ++k) {
            // Entries are 36 bytes long and start at byte 6, with the name 12 bytes in. In block
            // 1, entry 2 starts at byte 78 and is flight 10.
            const std::size_t at = 6 + 36 * k;
            const std::string pilot = a.substr(at + 12, 24);
            if (k < entries[b]) {
                EXPECT_EQ("Pilot " + std::to_string(b * 8 + k), pilot.substr(0, pilot.find('\0')));
                // Day, month, year and hour. The comparison stops before the minute, which is 0
                // here and would end the literal early.
                EXPECT_EQ("\x04\x0b\x05\x0a", a.substr(at, 4));
                EXPECT_EQ(b * 8 + k, Byte(a, at + 5)); // start second
            } else {
                EXPECT_EQ(std::string(36, '\0'), a.substr(at, 36));
            }
        }
    }
    EXPECT_TRUE(Exchange(cai, "B 204\r").empty());
}

TEST(Cai302Emulator, FlightComesBlockByBlockWithItsSecurityBlock) {
    struct Case {
        std::size_t length;
        // The count is length / 1024 + 1: 2248 gives 3, 2048 also gives 3, and an empty file gives
        // 1.
        unsigned blocks;
        std::vector<unsigned> counts;
    };
    const Case cases[] = {
        {2248, 3, {1024, 1024, 200}},
        {2048, 3, {1024, 1024, 0}}, // a whole last block is followed by an empty one
        {0, 1, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Cai302Emulator cai;
        const std::string igc = Igc(c.length);
        AddFlights(cai, 1, igc);
        Enter(cai, "upl 1");
        const std::string header = Exchange(cai, "B 64\r");
        ASSERT_TRUE(BlockOk(header, "B 64"));
        EXPECT_EQ('Y', header.at(5));
        EXPECT_EQ(1024u, Be16(header, 6));
        EXPECT_EQ(c.blocks, Be16(header, 8));
        std::string file;
        for (unsigned n : c.counts) {
            const std::string a = Exchange(cai, "B N\r");
            // The answer keeps its full size however little it carries. The count at byte 5 tells
            // how many of the 1024 bytes belong to the file, so just those are joined.
            ASSERT_EQ(1024u + 13, a.size());
            ASSERT_TRUE(BlockOk(a, "B N"));
            ASSERT_EQ(n, Be16(a, 5));
            file += a.substr(7, n);
            // Asked again, the same block comes again.
            const std::string again = Exchange(cai, "B R\r");
            EXPECT_TRUE(BlockOk(again, "B R"));
            // The comparison starts at byte 3 because byte 2 is the XOR of the command, and that
            // differs between "B N" and "B R". Sum, count and data have to be the same.
            EXPECT_EQ(a.substr(3), again.substr(3));
        }
        EXPECT_EQ(igc, file);
        const std::string s = Exchange(cai, "B S\r");
        ASSERT_TRUE(BlockOk(s, "B S"));
        EXPECT_EQ(201u, Be16(s, 5));
        const Bytes security = Security();
        EXPECT_EQ(std::string(security.begin(), security.end()), s.substr(7, 201));
        // The header rewinds.
        Exchange(cai, "B 64\r");
        // The minimum covers the empty file, where nothing is left to compare.
        EXPECT_EQ(igc.substr(0, std::min<std::size_t>(igc.size(), 1024)),
                  Exchange(cai, "B N\r").substr(7, std::min<std::size_t>(igc.size(), 1024)));
    }
}

TEST(Cai302Emulator, NoFlightSelectedMeansNoDataBlocks) {
    Cai302Emulator cai;
    AddFlights(cai, 1);
    Enter(cai, "upl 1");
    EXPECT_TRUE(Exchange(cai, "B N\r").empty());
    EXPECT_TRUE(Exchange(cai, "B S\r").empty());
    // The 'N' answer selects nothing, so the "B N" after it stays silent as it did before any
    // header was asked for.
    EXPECT_EQ('N', Exchange(cai, "B 70\r").at(5));
    EXPECT_TRUE(Exchange(cai, "B N\r").empty());
}

TEST(Cai302Emulator, WaypointLinesAreCheckedAndReadBack) {
    // Builds a line with its check: the decimal sum of the bytes before ",~", put off by delta to
    // spoil it. The body "c,1" adds up to 99 + 44 + 49, so delta 0 gives "c,1,~192".
    const auto line = [](const std::string& body, int delta) {
        unsigned sum = 0;
        for (char c : body) {
            sum += static_cast<unsigned char>(c);
        }
        return body + ",~" + std::to_string(sum + delta) + "\r";
    };
    const std::string first = "c,0,5030.5000N,00712.2500E,250,1,11,ABC         ,XY          ";
    const std::string second = "c,1,0100.0000S,07000.0000W,-5,2,11,A,B         ,            ";
    Cai302Emulator cai;
    Enter(cai, "dow 1");
    EXPECT_TRUE(Exchange(cai, line(first, 1)).empty()); // wrong sum: refused
    EXPECT_TRUE(Exchange(cai, line(first, -1)).empty());
    const std::string ok = Exchange(cai, line(first, 0));
    // The command's XOR covers the whole line, its ",~" sum included, but not the CR, which is cut
    // off here.
    EXPECT_TRUE(ShortOk(ok, line(first, 0).substr(0, line(first, 0).size() - 1)));
    EXPECT_EQ(9u, ok.size());
    EXPECT_EQ(9u, Exchange(cai, line(second, 0)).size()); // a comma inside the name
    EXPECT_TRUE(Exchange(cai, "c,2,5030.5N,00712.2500E,0,3,11,x,y,~0\r").empty()); // malformed
    EXPECT_TRUE(cai.Waypoints().empty());                                          // not ended yet
    EXPECT_EQ(9u, Exchange(cai, "c,-1\r").size());
    EXPECT_EQ((std::vector<std::string>{line(first, 0).substr(0, line(first, 0).size() - 1),
                                        line(second, 0).substr(0, line(second, 0).size() - 1)}),
              cai.Waypoints());

    Enter(cai, "upl 1");
    EXPECT_EQ(2u, Be16(Exchange(cai, "C\r"), 3));
    const std::string a = Exchange(cai, "C 0\r");
    ASSERT_EQ(41u, a.size());
    // Raw positions count 600000 to the degree and 10000 to the minute, from 90 south and 180 west
    // so that they never go below zero. 50 degrees 30.5 minutes north is 54000000 + 30000000 +
    // 305000 = 84305000.
    EXPECT_EQ(54000000u + 50 * 600000 + 305000, Be32(a, 3));
    EXPECT_EQ(108000000u + 7 * 600000 + 122500, Be32(a, 7));
    EXPECT_EQ(250u, Be16(a, 11));
    EXPECT_EQ("ABC         ", a.substr(17, 12));
    EXPECT_EQ("XY          ", a.substr(29, 12));
    const std::string b = Exchange(cai, "C 1\r");
    EXPECT_EQ(54000000u - 600000, Be32(b, 3));
    EXPECT_EQ(108000000u - 70 * 600000, Be32(b, 7));
    // The altitude is a signed 16-bit value: -5 is sent as 0xFFFB.
    EXPECT_EQ(0xFFFBu, Be16(b, 11));
    EXPECT_EQ("A,B         ", b.substr(17, 12));

    // A new download forgets lines sent without their end.
    Enter(cai, "dow 1");
    Exchange(cai, line(first, 0));
    Enter(cai, "dow 1");
    // Ending a download that has no lines replaces the two waypoints stored before with an empty
    // list.
    Exchange(cai, "c,-1\r");
    EXPECT_TRUE(cai.Waypoints().empty());
    EXPECT_TRUE(cai.WaypointRecords().empty());
}

TEST(Cai302Emulator, DeclarationPointsBecomeTheDeclarationBlock) {
    Cai302Emulator cai;
    Enter(cai, "dow 1");
    const char* points[] = {"D,128,5030.5000N,00712.2500E,START       ",
                            "D,129,4500.0000S,17959.9990W,TP1         ",
                            "D,130,5030.5000N,00712.2500E,FINISH      "};
    for (const char* p : points) {
        EXPECT_EQ(9u, Exchange(cai, std::string(p) + "\r").size());
    }
    EXPECT_EQ(9u, Exchange(cai, std::string(points[1]) + "\r").size()); // a retry replaces
    // Refused in turn: a number below 128, where the points begin, a longitude with two digits of
    // degrees instead of three, and a point without its fields.
    for (const char* bad : {"D,127,5030.5000N,00712.2500E,X           ",
                            "D,131,5030.5000N,0712.2500E,X           ", "D,131"}) {
        EXPECT_TRUE(Exchange(cai, std::string(bad) + "\r").empty()) << bad;
    }
    // Accepted points are held back until "D,255" ends the declaration, though each was already
    // answered.
    EXPECT_TRUE(cai.DeclaredPoints().empty());
    EXPECT_EQ(9u, Exchange(cai, "D,255\r").size());
    const auto declared = cai.DeclaredPoints();
    ASSERT_EQ(3u, declared.size());
    EXPECT_EQ("4500.0000S", declared[1].latitude);
    EXPECT_EQ("17959.9990W", declared[1].longitude);
    EXPECT_EQ("TP1         ", declared[1].name);

    Enter(cai, "upl 1");
    const std::string d = Exchange(cai, "D\r");
    ASSERT_TRUE(BlockOk(d, "D"));
    // The data starts at byte 5, with the count at its byte 6 and the points from its byte 8. A
    // point takes 20 bytes: latitude, longitude and a 12-character name. The second therefore
    // starts at 33 and the third one's name at 61.
    EXPECT_EQ(3u, Byte(d, 11));
    EXPECT_EQ(54000000u + 30305000, Be32(d, 13));
    EXPECT_EQ(54000000u - 27000000, Be32(d, 33));
    // 179 degrees 59.9990 minutes west is 107999990, which leaves 10: nearly the lowest longitude
    // there is.
    EXPECT_EQ(108000000u - 107999990, Be32(d, 37));
    EXPECT_EQ("FINISH      ", d.substr(13 + 40 + 8, 12));
}

TEST(Cai302Emulator, PilotAndGliderWritesRewriteTheRecords) {
    Cai302Emulator cai;
    Enter(cai, "dow 1");
    const std::string pilot = "O,Jane Doe                ,1,2,3,4,5,6,100,200,300,400,500,600,7,"
                              "8,700,800,\r";
    EXPECT_EQ(9u, Exchange(cai, pilot).size());
    EXPECT_TRUE(Exchange(cai, "O,short,1,2\r").empty());
    EXPECT_EQ(9u, Exchange(cai, "G,ASW 28      ,D-1234 AB   ,9,8,7,1000,2000,0,3000\r").size());
    Enter(cai, "upl 1");
    const std::string o = Exchange(cai, "O 128\r");
    ASSERT_EQ(53u, o.size());
    EXPECT_EQ("Jane Doe                ", o.substr(3, 24));
    EXPECT_EQ(std::string("\1\2\3\4\5\6"), o.substr(27, 6));
    // Six two-byte values follow the six single bytes, so the last of them, 600, stands at 33 + 2
    // * 5 = 43.
    EXPECT_EQ(100u, Be16(o, 33));
    EXPECT_EQ(600u, Be16(o, 43));
    EXPECT_EQ(7u, Byte(o, 45));
    EXPECT_EQ(8u, Byte(o, 46));
    EXPECT_EQ(700u, Be16(o, 47));
    // The write has no field for this value, so it keeps what it held, and the 800 lands behind it
    // rather than in it.
    EXPECT_EQ(4242u, Be16(o, 49)); // not written
    EXPECT_EQ(800u, Be16(o, 51));
    const std::string g = Exchange(cai, "G 0\r");
    ASSERT_EQ(39u, g.size());
    EXPECT_EQ("ASW 28      D-1234 AB   ", g.substr(3, 24));
    EXPECT_EQ(std::string("\x09\x08\x07"), g.substr(27, 3));
    // The two-byte values start at 31 although the three single bytes end at 29.
    EXPECT_EQ(1000u, Be16(g, 31));
    EXPECT_EQ(2000u, Be16(g, 33));
    EXPECT_EQ(3000u, Be16(g, 37));
}

TEST(Cai302Emulator, FaultsOnDemand) {
    Cai302Emulator cai;
    AddFlights(cai, 1, Igc(3000));
    const auto answer = [&](const Cai302Emulator::Faults& f, const char* command) {
        // Faults are cleared before the mode is entered and set after it. Otherwise a fault such
        // as silent would already hit the break or "upl 1", and the command under test would never
        // be reached.
        cai.SetFaults({});
        Enter(cai, "upl 1");
        cai.SetFaults(f);
        return Exchange(cai, std::string(command) + "\r");
    };
    EXPECT_TRUE(answer({.silent = true}, "W").empty());
    const std::string noise = answer({.garbage = true}, "W");
    EXPECT_EQ(41u, noise.size());
    EXPECT_FALSE(ShortOk(noise, "W"));
    const std::string badXor = answer({.badXor = true}, "W");
    EXPECT_NE(XorOf("W"), Byte(badXor, 1));
    EXPECT_EQ(XorOf(badXor, 3), Byte(badXor, 2)); // the data's XOR stays right
    EXPECT_FALSE(ShortOk(answer({.badDataXor = true}, "W"), "W"));
    EXPECT_FALSE(BlockOk(answer({.badXor = true}, "D"), "D"));
    const std::string badSum = answer({.badSum = true}, "D");
    EXPECT_EQ(XorOf("D"), Byte(badSum, 2));
    EXPECT_FALSE(BlockOk(badSum, "D"));
    EXPECT_EQ(10u, answer({.cutAnswerAfter = 10}, "D").size());
    // A refused "B" covers "B 196" as well, and the full text matches too, but refusing "B 197"
    // leaves "B 196" answered.
    EXPECT_TRUE(answer({.refuse = {"B"}}, "B 196").empty());
    EXPECT_TRUE(answer({.refuse = {"B 196"}}, "B 196").empty());
    EXPECT_EQ(300u, answer({.refuse = {"B 197"}}, "B 196").size());
    // The claims falsify a count in an otherwise normal answer: 201 flights where there is one,
    // and 0 blocks where 3000 bytes make 3. A claim of 0 counts as a claim.
    EXPECT_EQ(201u, Byte(answer({.claimFlights = 201}, "B 196"), 5));
    EXPECT_EQ(0u, Be16(answer({.claimBlockCount = 0}, "B 64"), 8));

    // A refused break: no prompt, and the mode stays.
    cai.SetFaults({.refuse = {"\x03"}});
    EXPECT_TRUE(Exchange(cai, "\x03").empty());

    // Bad data blocks so many times, then the same block right.
    cai.SetFaults({.failBlockTimes = 2});
    Enter(cai, "upl 1");
    Exchange(cai, "B 64\r");
    EXPECT_FALSE(BlockOk(Exchange(cai, "B N\r"), "B N"));
    EXPECT_FALSE(BlockOk(Exchange(cai, "B R\r"), "B R"));
    // A spoiled answer does not move the recorder on: after two bad ones, "B R" still brings the
    // first 1024 bytes.
    const std::string good = Exchange(cai, "B R\r");
    EXPECT_TRUE(BlockOk(good, "B R"));
    EXPECT_EQ(Igc(3000).substr(0, 1024), good.substr(7, 1024));
    EXPECT_TRUE(BlockOk(Exchange(cai, "B N\r"), "B N"));

    // A count larger than the block: the data stays what it is.
    cai.SetFaults({.claimDataCount = 5000});
    // This is the third block of the 3000 bytes, which really holds 952. The answer keeps its
    // length while its count says 5000.
    const std::string big = Exchange(cai, "B N\r");
    EXPECT_EQ(1037u, big.size());
    EXPECT_EQ(5000u, Be16(big, 5));
}

TEST(Cai302Emulator, RecordBuilders) {
    EXPECT_EQ(54000000u, Cai302Emulator::RawLatitude(0));
    EXPECT_EQ(84000000u, Cai302Emulator::RawLatitude(50));
    // 3.5 degrees west is 2100000 below the zero meridian, so 105900000.
    EXPECT_EQ(108000000u - 600000 * 7 / 2, Cai302Emulator::RawLongitude(-3.5));
    const Bytes d = Cai302Emulator::DeclarationData({{1, 2, "A"},
                                                     {3, 4, "B"},
                                                     {5, 6, "C"},
                                                     {7, 8, "D"},
                                                     {9, 10, "E"},
                                                     {11, 12, "F"},
                                                     {1, 1, "G"},
                                                     {1, 1, "H"},
                                                     {1, 1, "I"},
                                                     {1, 1, "J"},
                                                     {1, 1, "K"},
                                                     {1, 1, "L"},
                                                     {1, 1, "M"},
                                                     {1, 1, "N"},
                                                     {1, 1, "O"},
                                                     {1, 1, "P"}});
    ASSERT_EQ(316u, d.size());
    // Sixteen points are given and 15 fit, so the last is left out. The index is 6 here and 11 in
    // the test above because this is the bare data, without the 5 check bytes.
    EXPECT_EQ(15u, d[6]); // what fits the block
    // The low byte of the second point's latitude: the builder takes raw values and stores them as
    // they are, high byte first.
    EXPECT_EQ(3u, d[8 + 20 + 3]);
    EXPECT_EQ('F', d[8 + 100 + 8]);
    const Bytes g = Cai302Emulator::GRecordSecurity(7);
    ASSERT_EQ(201u, g.size());
    const std::string text(g.begin(), g.end());
    // The 201 bytes are three lines of 67: a 'G', 64 hex digits and a line end.
    for (std::size_t at : {0u, 67u, 134u}) {
        EXPECT_EQ('G', text[at]);
        EXPECT_EQ(std::string::npos, text.substr(at + 1, 64).find_first_not_of("0123456789ABCDEF"));
        EXPECT_EQ("\r\n", text.substr(at + 65, 2));
    }
    EXPECT_NE(g, Cai302Emulator::GRecordSecurity(8));
}

// The recorder on a real terminal: a break at 4800, the speed switch, a break at 57600.
TEST(Cai302Emulator, SwitchesSpeedOnAPseudoTerminal) {
    Cai302Emulator cai;
    // The device works on the emulator, so it is declared after it and destroyed before it.
    test::PtyDevice device(cai);
    ASSERT_TRUE(device.Ok());
    test::TerminalEnd line(device.Path());
    ASSERT_TRUE(line.Ok());
    const auto setSpeed = [&](speed_t speed, int baud) {
        ASSERT_TRUE(line.SetSpeed(speed));
        // The emulator learns of a new line speed with some delay. A break written before that
        // would meet two different speeds and get no prompt.
        EXPECT_TRUE(test::Eventually([&] { return cai.LineBaud() == baud; }));
    };
    const auto prompt = [&] {
        EXPECT_TRUE(line.Write("\x03"));
        return line.Read(Cai302Emulator::kPromptSize);
    };
    setSpeed(B4800, 4800);
    EXPECT_EQ(Cai302Emulator::kPrompt, prompt());
    ASSERT_TRUE(line.Write("BAU 10\r"));
    // The switch has no answer to wait for, so the test watches the recorder's own speed before it
    // moves the line.
    EXPECT_TRUE(test::Eventually([&] { return cai.Baud() == 57600; }));
    setSpeed(B57600, 57600);
    EXPECT_EQ(Cai302Emulator::kPrompt, prompt());
}

} // namespace
