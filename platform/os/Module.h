#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace plat {

// A shared library loaded with dlopen (RTLD_NOW | RTLD_LOCAL), unloaded with the object.
//
// Plug-ins run with the program's rights, so only trusted files load: the file must be a
// regular file in the program folder (or, for the driver scan of a chosen folder and for
// tests, a named folder), owned by the user or by root, and neither the file nor its folder
// may be writable by group or others. A symbolic link is judged by the real file behind it,
// which must lie in the same real folder: a link out to another folder is refused. Folders
// further up are not checked.
//
// dlopen maps the file and runs its constructors, so the file is first read as the loader
// would read it (ElfCheck): a shared library for this machine whose segments all lie inside
// the file (a cut file would fault inside dlopen), which exports every name the caller
// requires. A file that fails any check is never handed to dlopen.
class Module {
public:
    Module() = default;
    ~Module();
    Module(Module&& other) noexcept;
    Module& operator=(Module&& other) noexcept;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // Loads `fileName` from the program folder. A plain file name is looked up there; a path
    // with a folder loads only when that folder is the program folder.
    // `exports`: names the library must export; one that lacks any is not loaded.
    bool Load(const std::filesystem::path& fileName, std::span<const char* const> exports = {});
    // Loads the plain file name `fileName` from `folder`.
    bool Load(const std::filesystem::path& folder, const std::filesystem::path& fileName,
              std::span<const char* const> exports = {});
    void Unload();
    bool IsLoaded() const { return m_handle != nullptr; }

    // Address of an exported name; null when the module is not loaded or lacks it
    // (ErrorText() then says so).
    void* Symbol(const char* name);
    template <class F> F Function(const char* name) { return reinterpret_cast<F>(Symbol(name)); }

    // Real path of the loaded file; empty when none.
    const std::filesystem::path& Path() const { return m_path; }
    // Why the last Load or Symbol failed; empty after a success.
    const std::string& ErrorText() const { return m_error; }

private:
    bool Fail(std::string text);

    void* m_handle = nullptr;
    std::filesystem::path m_path;
    std::string m_error;
};

} // namespace plat
