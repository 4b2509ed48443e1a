// Apple event descriptors holding a chooser's selection, file system
// references to paths of this machine, and the Finder information the
// stand-in keeps per path (Linux files have none of their own).
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "file_manager.h"
#include "standin_state.h"

namespace carbonstandin {

namespace {

// The stand-in's own codes for what the File Manager would refuse.
constexpr OSStatus kPathTooLong = -2110;
// Answered by FSSetCatalogInfo while the test has made catalog information fail.
constexpr OSErr kAccessDenied = -5000;

constexpr DescType kTypeList = 0x6c697374;  // 'list'

// The first four bytes of the opaque FSRef hold a 1-based index into state().fileRefs.
uint32_t refIndex(const FSRef* ref) {
    uint32_t index;
    std::memcpy(&index, ref->hidden, sizeof index);
    return index;
}

// The path of a reference handed out by FSPathMakeRef or a descriptor;
// null for anything else.
const std::string* pathOf(const FSRef* ref) {
    // Index 0, as in a zero-filled FSRef, and indexes past the table answer null, so callers
    // refuse such references with paramErr.
    const uint32_t index = ref != nullptr ? refIndex(ref) : 0;
    if (index == 0 || index > state().fileRefs.size()) return nullptr;
    return &state().fileRefs[index - 1];
}

FSRef refTo(const std::string& path) {
    // Every call appends, even for a path already present, so the same path gets a new index each
    // time and the table only grows; index n names fileRefs[n - 1].
    state().fileRefs.push_back(path);
    FSRef ref{};
    const uint32_t index = uint32_t(state().fileRefs.size());
    std::memcpy(ref.hidden, &index, sizeof index);
    return ref;
}

}  // namespace

AEDesc makeSelection(const std::string& path, bool coercible) {
    AEDesc desc;
    desc.descriptorType = kTypeList;
    // The descriptor points at a heap DescData and is counted in liveDescs until AEDisposeDesc
    // deletes it.
    desc.dataHandle = reinterpret_cast<AEDataStorage>(new DescData{path, coercible});
    ++state().liveDescs;
    return desc;
}

}  // namespace carbonstandin

using namespace carbonstandin;

extern "C" {

OSErr AECoerceDesc(const AEDesc* theAEDesc, DescType toType, AEDesc* result) {
    entering("AECoerceDesc");
    if (theAEDesc == nullptr || result == nullptr || theAEDesc->dataHandle == nullptr) return paramErr;
    const DescData* data = reinterpret_cast<const DescData*>(theAEDesc->dataHandle);
    // Only a coercion to FSRef of a coercible selection succeeds; the result gets its own
    // DescData, counted and disposed apart from the source.
    if (toType != typeFSRef || !data->coercible) return errAECoercionFail;
    result->descriptorType = typeFSRef;
    result->dataHandle = reinterpret_cast<AEDataStorage>(new DescData{data->path, true});
    ++state().liveDescs;
    return noErr;
}

OSErr AEGetDescData(const AEDesc* theAEDesc, void* dataPtr, Size maximumSize) {
    entering("AEGetDescData");
    if (theAEDesc == nullptr || dataPtr == nullptr || theAEDesc->dataHandle == nullptr) return paramErr;
    // Data is read only from an FSRef descriptor; each read makes a new reference index, and at
    // most maximumSize bytes of the FSRef are copied.
    if (theAEDesc->descriptorType != typeFSRef) return errAECoercionFail;
    const DescData* data = reinterpret_cast<const DescData*>(theAEDesc->dataHandle);
    const FSRef ref = refTo(data->path);
    std::memcpy(dataPtr, &ref, size_t(std::min<Size>(maximumSize, Size(sizeof ref))));
    return noErr;
}

OSErr AEDisposeDesc(AEDesc* theAEDesc) {
    entering("AEDisposeDesc");
    if (theAEDesc == nullptr) return paramErr;
    if (theAEDesc->dataHandle != nullptr) {
        delete reinterpret_cast<DescData*>(theAEDesc->dataHandle);
        --state().liveDescs;
    }
    // Clearing the handle makes a second dispose of the same descriptor a no-op that leaves
    // liveDescs alone.
    theAEDesc->dataHandle = nullptr;
    theAEDesc->descriptorType = 0;
    return noErr;
}

OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 pathBufferSize) {
    entering("FSRefMakePath");
    const std::string* p = pathOf(ref);
    if (p == nullptr || path == nullptr) return paramErr;
    // The buffer must hold the path and its terminator, else kPathTooLong.
    if (p->size() + 1 > pathBufferSize) return kPathTooLong;
    std::memcpy(path, p->c_str(), p->size() + 1);
    return noErr;
}

OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory) {
    entering("FSPathMakeRef");
    if (path == nullptr || ref == nullptr) return paramErr;
    struct stat st;
    // Only a path that exists on this machine gets a reference; anything stat cannot reach answers
    // fnfErr.
    if (stat(reinterpret_cast<const char*>(path), &st) != 0) return fnfErr;
    *ref = refTo(reinterpret_cast<const char*>(path));
    if (isDirectory != nullptr) *isDirectory = S_ISDIR(st.st_mode) ? 1 : 0;
    return noErr;
}

OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo) {
    entering("FSSetCatalogInfo");
    const std::string* p = pathOf(ref);
    if (p == nullptr || catalogInfo == nullptr) return paramErr;
    // The failure switch refuses before anything is stored.
    if (state().failCatalogInfo) return kAccessDenied;
    // Only the Finder information bit is acted on; other bits are accepted and ignored. The bytes
    // are read as a FileInfo, whose size the static_assert ties to finderInfo, and stored under
    // the reference's path, replacing what was there.
    if ((whichInfo & kFSCatInfoFinderInfo) != 0) {
        FileInfo info;
        static_assert(sizeof info == sizeof catalogInfo->finderInfo, "FileInfo fills finderInfo");
        std::memcpy(&info, catalogInfo->finderInfo, sizeof info);
        state().finderInfo[*p] = FinderInfo{info.fileType, info.fileCreator, info.finderFlags, info.location};
    }
    return noErr;
}

}  // extern "C"
