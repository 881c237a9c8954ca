#include "core/base/Globals.h"

#include <map>
#include <mutex>
#include <string>

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::wstring, CZelBase*, std::less<>> objects;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

} // namespace

void RegisterGlobal(CZelBase& object) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.objects[object.GetName()] = &object;
}

void UnregisterGlobal(CZelBase& object) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.objects.find(object.GetName());
    if (it != r.objects.end() && it->second == &object) {
        r.objects.erase(it);
    }
}

CZelBase* FindGlobalObject(std::wstring_view name) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.objects.find(name);
    return it != r.objects.end() ? it->second : nullptr;
}

ScopedGlobal::ScopedGlobal(CZelBase& object)
    : m_object(object), m_previous(FindGlobalObject(object.GetName())) {
    RegisterGlobal(object);
}

ScopedGlobal::~ScopedGlobal() {
    if (m_previous != nullptr) {
        RegisterGlobal(*m_previous);
    } else {
        UnregisterGlobal(m_object);
    }
}
