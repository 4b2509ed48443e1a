/*
 * Creates, sizes and maps the nameless spill file, with one version for Windows and one for POSIX
 * chosen at compile time. Both constructors give the file its full length before mapping it, so
 * too little disk space is reported there as an ImageFileError naming the folder. On failure they
 * close what they opened themselves, since the destructor does not run after a constructor throws.
 * Release hands pages back to the system on POSIX and does nothing on Windows.
 */
#include "stream/spill_file.h"

#include <cerrno>
#include <filesystem>

#include "imagefile/image_error.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace qhost {

namespace {

// Rounds up to whole mebibytes for messages: 3,145,729 bytes gives (3,145,729 + 1,048,575) >> 20 =
// 4, so "4 MiB"; any nonzero size shows as at least 1 MiB.
std::string SizeText(uint64_t bytes) {
    return std::to_string((bytes + (uint64_t(1) << 20) - 1) >> 20) + " MiB";
}

}  // namespace

std::string SpillFolder() {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    return ec ? std::string(".") : folder.string();
}

#if defined(_WIN32)

SpillFile::SpillFile(const std::string& folder, uint64_t bytes) : bytes_(bytes) {
    const std::string what = "a spill file of " + SizeText(bytes) + " in";
    char name[MAX_PATH];
    // With a unique value of 0 this call also creates the empty file under the new name, which is
    // why a failure to open it below deletes it.
    if (GetTempFileNameA(folder.c_str(), "qsp", 0, name) == 0)
        throw ImageFileError::Problem(folder, "cannot create " + what + " this folder");
    HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileA(name);
        throw ImageFileError::Problem(folder, "cannot create " + what + " this folder");
    }
    file_ = file;
    LARGE_INTEGER size;
    size.QuadPart = LONGLONG(bytes);
    // Setting the end of file at the full size gives the file its length before mapping, and a
    // failure here is reported as too little disk space.
    if (!SetFilePointerEx(file, size, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
        CloseHandle(file);
        throw ImageFileError::Problem(folder, "not enough disk space for " + what + " this folder");
    }
    // The 64-bit size is passed as high and low 32-bit halves: 5 GiB (0x140000000) gives 1 and
    // 0x40000000; a view length of 0 below maps the whole file.
    mapping_ = CreateFileMappingA(file, nullptr, PAGE_READWRITE, DWORD(bytes >> 32), DWORD(bytes), nullptr);
    if (mapping_ == nullptr) {
        CloseHandle(file);
        throw ImageFileError::Problem(folder, "cannot map " + what + " this folder");
    }
    data_ = static_cast<uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (data_ == nullptr) {
        CloseHandle(mapping_);
        CloseHandle(file);
        throw ImageFileError::Problem(folder, "cannot map " + what + " this folder");
    }
}

SpillFile::~SpillFile() {
    if (data_ != nullptr) UnmapViewOfFile(data_);
    if (mapping_ != nullptr) CloseHandle(mapping_);
    if (file_ != nullptr) CloseHandle(file_);
}

// On Windows no pages are handed back; the mapping stays whole until destruction.
void SpillFile::Release(uint64_t, uint64_t) const {}

#else

SpillFile::SpillFile(const std::string& folder, uint64_t bytes) : bytes_(bytes) {
    const std::string what = "a spill file of " + SizeText(bytes) + " in";
    std::string name = folder + "/.quillantrix-spill-XXXXXX";
    errno = 0;
    const int fd = mkstemp(name.data());
    if (fd < 0) throw ImageFileError::System("create " + what, folder, errno);
    unlink(name.c_str());
    // The space is taken now, so that a disk too small for it is said
    // before the filter starts, not as a fault halfway.
    int reserved = posix_fallocate(fd, 0, off_t(bytes));
    // posix_fallocate returns its error number rather than setting errno; where the file system
    // cannot reserve space (EOPNOTSUPP or EINVAL), ftruncate only sets the length, so a shortage
    // of space is not caught here.
    if (reserved == EOPNOTSUPP || reserved == EINVAL) reserved = ftruncate(fd, off_t(bytes)) == 0 ? 0 : errno;
    if (reserved != 0) {
        close(fd);
        if (reserved == ENOSPC)
            throw ImageFileError::Problem(folder, "not enough disk space for " + what + " this folder");
        throw ImageFileError::System("create " + what, folder, reserved);
    }
    // A zero-byte file is not mapped, since mmap refuses a zero length; data_ then stays null.
    void* data = bytes == 0 ? nullptr : mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const int mapError = errno;
    close(fd);
    if (data == MAP_FAILED) throw ImageFileError::System("map " + what, folder, mapError);
    data_ = static_cast<uint8_t*>(data);
}

SpillFile::~SpillFile() {
    if (data_ != nullptr) munmap(data_, size_t(bytes_));
}

void SpillFile::Release(uint64_t offset, uint64_t bytes) const {
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    // Only whole pages inside the range are dropped, so rows sharing a page with the range keep
    // their memory: with 4096-byte pages, offset 5000 and 10000 bytes give first 8192 and end
    // 12288, one page.
    const uint64_t first = (offset + page - 1) / page * page;
    const uint64_t end = (offset + bytes) / page * page;
    if (end > first) madvise(data_ + first, size_t(end - first), MADV_DONTNEED);
}

#endif

}  // namespace qhost
