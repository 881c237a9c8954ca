// A driver plug-in for the tests of the driver host: it answers the driver interface from a
// script that the test writes beside it ("<plug-in>.script", read afresh at every call), and
// writes every call it gets into "<plug-in>.log". It stands for a flight recorder whose
// answers, failures, progress and delays a test chooses.
//
// Script lines are key=value; in a value "\r", "\n" and "\\" stand for CR, LF and '\'.
//   desc, param, intf, defintf, defparam   the descriptor items (each only when given);
//                                          "version" replaces the whole descriptor text
//   cap.<id>                               DevGetCaps(id) (default -1)
//   allch, wpoutfmt                        the text capabilities
//   info, decl, flightlist, flight,        the text results of DevInfo, DevReadDecl,
//   waypoints, routes                      DevReadFlightList, DevReadFlight, DevReadWaypoints,
//                                          DevReadRoutes
//   <text>.size                            the text padded with '.' to that many bytes
//   <text>.result                          a failure code answered instead of the text
//   <text>.lie                             answers -6 with this `needed`, the buffer filled to
//                                          its last byte with 'x' and no terminator
//   <text>.noterm                          1: answers 0 with the buffer filled to its last
//                                          byte with 'y', no terminator, `needed` beyond it
//   open.result, decl.result, status       results of DevOpen, DevWriteDecl, DevStatus
//   open.wait                              DevOpen waits until this file exists
//   open.busy                              1: DevOpen waits (as long as open.wait says, or
//                                          until cancelled) with busy ticks to the callback
//   decl.steps, decl.stepms                DevWriteDecl's progress reports and their pace
//   decl.hold                              1: DevWriteDecl then waits with busy ticks until
//                                          the callback cancels
//   decl.ask                               DevWriteDecl first asks this Yes/No question through
//                                          the host's question callback (SetQuestion; none
//                                          answers No) and logs "DevWriteDecl answer <n>"; an
//                                          answer other than 1 returns -11 with nothing written

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#define SCRIPT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Callback = int (*)(int, int);
using Question = int (*)(const char*);

constexpr int kBufferTooSmall = -6;
constexpr int kCancelled = -11;
// No wait of the script lasts longer, whatever a test forgets.
constexpr int kLongestWaitMs = 60000;

std::atomic<Callback> g_callback{nullptr};
std::atomic<Question> g_question{nullptr};
std::mutex g_logMutex;

std::string SelfStem() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&SelfStem), &info) == 0 || !info.dli_fname) {
        return std::string();
    }
    std::string path = info.dli_fname;
    if (path.size() > 3 && path.compare(path.size() - 3, 3, ".so") == 0) {
        path.resize(path.size() - 3);
    }
    return path;
}

std::string Unescape(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

std::string Escape(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

std::map<std::string, std::string> Script() {
    std::map<std::string, std::string> script;
    std::ifstream in(SelfStem() + ".script");
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            script[line.substr(0, eq)] = Unescape(line.substr(eq + 1));
        }
    }
    return script;
}

std::string Get(const std::map<std::string, std::string>& script, const std::string& key,
                const std::string& fallback = std::string()) {
    const auto it = script.find(key);
    return it == script.end() ? fallback : it->second;
}

int Num(const std::map<std::string, std::string>& script, const std::string& key, int fallback) {
    const auto it = script.find(key);
    return it == script.end() ? fallback : std::atoi(it->second.c_str());
}

void Log(const std::string& line) {
    std::lock_guard lock(g_logMutex);
    std::ofstream out(SelfStem() + ".log", std::ios::app);
    out << Escape(line) << '\n';
}

int Report(int value, int code) {
    const Callback callback = g_callback.load();
    return callback ? callback(value, code) : 0;
}

bool FileExists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The interface's rule for a text result.
int TextResult(const std::string& text, char* buffer, int size, int* needed) {
    const int length = static_cast<int>(text.size());
    if (needed) {
        *needed = length + 1;
    }
    if (!buffer || size < 1) {
        return kBufferTooSmall;
    }
    const int copied = std::min(length, size - 1);
    std::memcpy(buffer, text.data(), static_cast<size_t>(copied));
    buffer[copied] = '\0';
    return length < size ? 0 : kBufferTooSmall;
}

int ScriptedText(const char* name, const std::string& fallback, char* buffer, int size,
                 int* needed) {
    const auto script = Script();
    const std::string key = name;
    if (script.count(key + ".lie")) {
        if (needed) {
            *needed = Num(script, key + ".lie", 0);
        }
        if (buffer && size > 0) {
            std::memset(buffer, 'x', static_cast<size_t>(size));
        }
        return kBufferTooSmall;
    }
    if (Num(script, key + ".noterm", 0) != 0) {
        if (needed) {
            *needed = size + 100;
        }
        if (buffer && size > 0) {
            std::memset(buffer, 'y', static_cast<size_t>(size));
        }
        return 0;
    }
    if (const int result = Num(script, key + ".result", 0); result != 0) {
        return result;
    }
    std::string text = Get(script, key, fallback);
    const int size_ = Num(script, key + ".size", 0);
    if (size_ > static_cast<int>(text.size())) {
        text.resize(static_cast<size_t>(size_), '.');
    }
    return TextResult(text, buffer, size, needed);
}

} // namespace

SCRIPT_EXPORT int Version(char* buffer, int size, int* needed) {
    Log("Version");
    const auto script = Script();
    std::string text;
    if (script.count("version")) {
        text = Get(script, "version");
    } else {
        for (const char* key : {"desc", "param", "intf", "defintf", "defparam"}) {
            if (script.count(key)) {
                text += std::string(key) + "=" + Get(script, key) + "\r\n";
            }
        }
    }
    return TextResult(text, buffer, size, needed);
}

SCRIPT_EXPORT int SetProgress(Callback callback) {
    g_callback.store(callback);
    return 0;
}

SCRIPT_EXPORT int SetQuestion(Question question) {
    g_question.store(question);
    return 0;
}

SCRIPT_EXPORT int DevOpen(const char* text, int length) {
    const std::string request(text ? text : "",
                              text ? static_cast<size_t>(std::max(length, 0)) : 0);
    Log("DevOpen " + request);
    const auto script = Script();
    if (Report(0, 1000) == kCancelled) {
        return kCancelled;
    }
    const std::string wait = Get(script, "open.wait");
    const bool busy = Num(script, "open.busy", 0) != 0;
    if (busy || !wait.empty()) {
        Log("DevOpen waiting");
    }
    for (int waited = 0; (busy || !wait.empty()) && waited < kLongestWaitMs; waited += 5) {
        if (!wait.empty() && FileExists(wait)) {
            break;
        }
        if (busy && Report(waited, 2) == kCancelled) {
            Log("DevOpen cancelled");
            return kCancelled;
        }
        SleepMs(5);
    }
    Report(0, 1);
    return Num(script, "open.result", 0);
}

SCRIPT_EXPORT int DevClose() {
    Log("DevClose");
    return 0;
}

SCRIPT_EXPORT int DevStatus() {
    return Num(Script(), "status", 0);
}

SCRIPT_EXPORT int DevGetCaps(int id) {
    return Num(Script(), "cap." + std::to_string(id), -1);
}

SCRIPT_EXPORT int DevGetStringCaps(char* buffer, int size, int* needed) {
    const auto script = Script();
    const std::string text = "allch=" + Get(script, "allch") +
                             "\r\nwpoutfmt=" + Get(script, "wpoutfmt", "name,lat,lon") + "\r\n";
    return TextResult(text, buffer, size, needed);
}

SCRIPT_EXPORT int DevInfo(char* buffer, int size, int* needed) {
    Log("DevInfo " + std::to_string(size));
    return ScriptedText("info", "dev=Script Logger\r\nsn=S42\r\n", buffer, size, needed);
}

SCRIPT_EXPORT int DevReadFlightList(char* buffer, int size, int* needed) {
    Log("DevReadFlightList " + std::to_string(size));
    return ScriptedText("flightlist", "flid,file,date,tkf,lnd,plt\r\n", buffer, size, needed);
}

SCRIPT_EXPORT int DevReadFlight(char* buffer, int size, int* needed) {
    const std::string request =
        buffer && size > 0 ? std::string(buffer, ::strnlen(buffer, static_cast<size_t>(size)))
                           : std::string();
    Log("DevReadFlight " + std::to_string(size) + " " + request);
    return ScriptedText("flight", "", buffer, size, needed);
}

SCRIPT_EXPORT int DevReadDecl(char* buffer, int size, int* needed) {
    Log("DevReadDecl " + std::to_string(size));
    return ScriptedText("decl", "", buffer, size, needed);
}

SCRIPT_EXPORT int DevWriteDecl(const char* text, int length) {
    const std::string declaration(text ? text : "",
                                  text ? static_cast<size_t>(std::max(length, 0)) : 0);
    Log("DevWriteDecl " + declaration);
    const auto script = Script();
    if (Report(0, 4000) == kCancelled) {
        return kCancelled;
    }
    if (script.count("decl.ask")) {
        const Question question = g_question.load();
        const int answer = question ? question(Get(script, "decl.ask").c_str()) : 0;
        Log("DevWriteDecl answer " + std::to_string(answer));
        if (answer != 1) {
            Report(0, 1);
            return kCancelled;
        }
    }
    const int steps = std::max(Num(script, "decl.steps", 4), 1);
    const int pace = Num(script, "decl.stepms", 0);
    for (int i = 1; i <= steps; ++i) {
        if (Report(i * 100 / steps, 0) == kCancelled) {
            Log("DevWriteDecl cancelled");
            return kCancelled;
        }
        SleepMs(pace);
    }
    if (Num(script, "decl.hold", 0) != 0) {
        for (int waited = 0; waited < kLongestWaitMs; waited += 5) {
            if (Report(waited, 2) == kCancelled) {
                Log("DevWriteDecl cancelled");
                return kCancelled;
            }
            SleepMs(5);
        }
    }
    Report(0, 1);
    return Num(script, "decl.result", 0);
}

SCRIPT_EXPORT int DevReadWaypoints(char* buffer, int size, int* needed) {
    Log("DevReadWaypoints " + std::to_string(size));
    return ScriptedText("waypoints", "", buffer, size, needed);
}

SCRIPT_EXPORT int DevWriteWaypoints(const char* text, int length) {
    Log("DevWriteWaypoints " +
        std::string(text ? text : "", text ? static_cast<size_t>(std::max(length, 0)) : 0));
    return 0;
}

SCRIPT_EXPORT int DevReadRoutes(char* buffer, int size, int* needed) {
    Log("DevReadRoutes " + std::to_string(size));
    return ScriptedText("routes", "", buffer, size, needed);
}

SCRIPT_EXPORT int DevWriteRoutes(const char* text, int length) {
    Log("DevWriteRoutes " +
        std::string(text ? text : "", text ? static_cast<size_t>(std::max(length, 0)) : 0));
    return 0;
}
