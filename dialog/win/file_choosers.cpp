#include "file_choosers.h"

#include <commdlg.h>

#include <cstddef>

namespace {

typedef BOOL(WINAPI* FileChooserProc)(OPENFILENAMEA*);

constexpr DWORD kPathCapacity = 260;
constexpr char kSettingsFilter[] = "Quillantrix Files (*.qvz)\0*.qvz\0All Files (*.*)\0*.*\0";

// The common-dialog library, loaded for one chooser.
class CommonDialogLibrary {
public:
    CommonDialogLibrary() : module_(LoadLibraryA("comdlg32.dll")) {}
    ~CommonDialogLibrary() {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    CommonDialogLibrary(const CommonDialogLibrary&) = delete;
    CommonDialogLibrary& operator=(const CommonDialogLibrary&) = delete;

    FileChooserProc find(const char* name) const {
        if (module_ == nullptr) return nullptr;
        // Through void*: the address is the chooser's, whatever type
        // GetProcAddress gives it.
        return reinterpret_cast<FileChooserProc>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

private:
    HMODULE module_;
};

}  // namespace

std::size_t openFileNameRecordSize() {
    // Everything up to and including lpTemplateName: the fields a version
    // 4.0 record has, laid out and padded as this build lays them out.
    return offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR);
}

static_assert(sizeof(void*) != 4 || offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR) == 76,
              "the version 4.0 record is 76 bytes in 32-bit builds");

bool ChooseSettingsFile(HWND owner, SettingsChooser chooser, std::string& path) {
    CommonDialogLibrary library;
    const FileChooserProc run = library.find(chooser == settingsChooserSave ? "GetSaveFileNameA" : "GetOpenFileNameA");
    if (run == nullptr) return false;

    char file[kPathCapacity] = {};
    OPENFILENAMEA record{};
    record.lStructSize = DWORD(openFileNameRecordSize());
    record.hwndOwner = owner;
    record.lpstrFilter = kSettingsFilter;
    record.nFilterIndex = 1;
    record.lpstrFile = file;
    record.nMaxFile = kPathCapacity;
    record.lpstrDefExt = "qvz";
    record.Flags = chooser == settingsChooserSave
                       ? OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN | OFN_EXPLORER
                       : OFN_FILEMUSTEXIST | OFN_EXPLORER;
    if (!run(&record)) return false;
    path.assign(file);
    return true;
}
