#include "core/base/Fallbacks.h"

#include "platform/os/KeptForProcess.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <mutex>
#include <set>

namespace {

struct Reached {
    std::mutex lock;
    std::set<std::string, std::less<>> names;
    std::set<std::string, std::less<>> installed;
};

Reached& TheReached() {
    // Never destroyed: fall-backs may run from the destructors of other process-wide objects.
    static auto* reached = plat::KeptForProcess(new Reached);
    return *reached;
}

void Note(std::string name) {
    Reached& reached = TheReached();
    std::lock_guard guard(reached.lock);
    reached.names.insert(std::move(name));
}

} // namespace

std::string QualifiedFunctionName(std::string_view pretty) {
    // The parameter list starts at the first '(' that follows the name; operator() has none
    // among the fall-backs, so the first '(' after a space or at the start is the one.
    const std::size_t open = pretty.find('(');
    std::string_view head = open == std::string_view::npos ? pretty : pretty.substr(0, open);
    // Template arguments of the return type may hold blanks: the name is what follows the last
    // blank outside angle brackets.
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < head.size(); ++i) {
        const char c = head[i];
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            --depth;
        } else if ((c == ' ' || c == '*' || c == '&') && depth == 0) {
            start = i + 1;
        }
    }
    return std::string(head.substr(start));
}

void NoteFallback(std::string_view function) {
    Note(QualifiedFunctionName(function));
}

std::string TypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled != nullptr ? demangled.get() : type.name();
}

void NoteUninstalled(const std::type_info& interface) {
    Note("<not installed> " + TypeName(interface));
}

void NoteInstallation(const std::type_info& interface, bool installed) {
    std::string name = TypeName(interface);
    Reached& reached = TheReached();
    std::lock_guard guard(reached.lock);
    if (installed) {
        reached.installed.insert(std::move(name));
    } else {
        reached.installed.erase(name);
    }
}

std::vector<std::string> InstalledInterfaces() {
    Reached& reached = TheReached();
    std::lock_guard guard(reached.lock);
    return {reached.installed.begin(), reached.installed.end()};
}

std::vector<std::string> ReachedFallbacks() {
    Reached& reached = TheReached();
    std::lock_guard guard(reached.lock);
    return {reached.names.begin(), reached.names.end()};
}

void ForgetReachedFallbacks() {
    Reached& reached = TheReached();
    std::lock_guard guard(reached.lock);
    reached.names.clear();
}
