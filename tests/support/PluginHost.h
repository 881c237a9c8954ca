#pragma once

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "live/drivers/DevDriver.h"
#include "live/drivers/UploadDeclaration.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskPoint.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/os/CodePage.h"
#include "support/Eventually.h"
#include "support/PluginFacts.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"
#include "support/emulators/PtyDevice.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif
#include <filesystem>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>

// A real driver plug-in as the program meets it: through the driver host, loaded from a folder
// of its own, or with dlopen as the host's module loader does, its exports called from a thread
// that has ended when the library goes.
namespace test {

// The driver host with one plug-in copied into a private folder (the host loads plug-ins only
// from a folder that is the user's alone), with the settings the host reads and a folder for
// the files it writes.
class PluginHostTest : public ::testing::Test {
protected:
    PluginHostTest(const char* build, const std::string& name) {
        ::chmod(m_folder.path().c_str(), 0700);
        const std::filesystem::path target = m_folder / name;
        std::filesystem::copy_file(build, target);
        ::chmod(target.c_str(), 0755);
        m_path = plat::AnsiToWide(target.string());
        CDevDriver::SetDriverFolder(FolderText());
    }
    ~PluginHostTest() override { CDevDriver::SetDriverFolder(std::wstring()); }

    std::wstring FolderText() const { return plat::AnsiToWide(m_folder.path().string()); }

    // The host's open text for a recorder on the pseudo-terminal at `param`.
    static std::wstring OpenText(const PtyDevice& device, const wchar_t* param) {
        return L"intf=" + plat::AnsiToWide(device.Path()) + L";param=" + param;
    }

    // The host's own waypoint text (zmp) in the driver's waypoints, as the upload dialog puts it.
    static ::testing::AssertionResult LoadWaypoints(CDevDriver& driver, const std::string& zmp) {
        int error = 0;
        if (driver.DeviceWaypoints().LoadZmpFromBuffer(zmp.data(), static_cast<int>(zmp.size()),
                                                       error)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the zmp text was refused (" << error << ")";
    }

    // The program's declaration text of `task`, its turn points given as IGC C records, flown
    // by Jane Doe in an ASW 24.
    std::wstring Declaration(CTask& task, std::initializer_list<const wchar_t*> points) {
        m_settings.loger.pilot.Add(L"Jane Doe");
        m_settings.system.polar.name = L"ASW 24";
        for (const wchar_t* c : points) {
            task.AddPoint(false)->ParseIgcC(c);
        }
        task.Recalculate();
        return UploadDeclarationText(&task, MakeUploadDeclaration(&m_settings));
    }

    RegSandbox m_registry;
    CSettings m_settings{L"Settings"};
    ScopedGlobal m_global{m_settings};
    TempDir m_folder;
    TempDir m_out;
    std::wstring m_path;
};

// The plug-in loaded with dlopen for the life of the object, or until Unload.
class LoadedPlugin {
public:
    explicit LoadedPlugin(const char* path) : m_handle(::dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        if (!m_handle) {
            const char* error = ::dlerror();
            m_error = error ? error : "";
        }
    }
    ~LoadedPlugin() {
        if (m_handle) {
            ::dlclose(m_handle);
        }
    }
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    bool Ok() const { return m_handle != nullptr; }
    const std::string& Error() const { return m_error; }

    // The export, or nullptr when the library lacks it.
    template <typename F> F Fn(const char* name) const {
        return m_handle ? reinterpret_cast<F>(::dlsym(m_handle, name)) : nullptr;
    }
    bool Exports(const char* name) const { return m_handle && ::dlsym(m_handle, name) != nullptr; }

    // dlclose's result.
    int Unload() {
        const int result = ::dlclose(m_handle);
        m_handle = nullptr;
        return result;
    }

private:
    void* m_handle;
    std::string m_error;
};

// Runs `calls` on a thread of its own and waits for it, as the host's device thread calls the
// exports and has ended when the host unloads the library.
template <typename Calls> void OnEndedThread(Calls&& calls) {
    std::thread caller([&] {
#ifdef __SANITIZE_ADDRESS__
        // The settings store keeps its objects for the life of the process on purpose (exit
        // handlers may still write); once the library is really gone they would count as lost.
        __lsan::ScopedDisabler keptForever;
#endif
        std::forward<Calls>(calls)();
    });
    caller.join();
}

// The library's own thread runs beside the `threadsBefore` of the process; unloading the plug-in
// (with no DevClose) takes the library out of the process and ends that thread. The library's
// path names it in the messages.
inline void ExpectUnloadEndsItsThread(LoadedPlugin& plugin, const char* path, long threadsBefore) {
    SCOPED_TRACE(path);
    // An ended thread may take a moment to leave the task list.
    EXPECT_TRUE(Eventually([&] { return ThreadCount() == threadsBefore + 1; })) << ThreadCount();
    EXPECT_EQ(plugin.Unload(), 0);
    EXPECT_FALSE(IsMapped(path));
    EXPECT_TRUE(Eventually([&] { return ThreadCount() == threadsBefore; })) << ThreadCount();
}

} // namespace test
