// Linked into a second build of the module for the tests only
// (QuillantrixPaintFault.8bf): the linker routes the Windows layer's calls
// to paintProxyCentred through here (--wrap), so that a test can make the
// preview throw inside DissolveProc, as a suite holder or an allocation
// may, by setting the environment variable QUILLANTRIX_TEST_PAINT_THROWS.
#include <windows.h>

#include <new>

#include "plugin/host_types.h"

extern "C" VRect __real__Z17paintProxyCentredRK5VRectPv(const VRect& area, void* platformContext);

extern "C" VRect __wrap__Z17paintProxyCentredRK5VRectPv(const VRect& area, void* platformContext) {
    if (::GetEnvironmentVariableA("QUILLANTRIX_TEST_PAINT_THROWS", nullptr, 0) != 0) throw std::bad_alloc();
    return __real__Z17paintProxyCentredRK5VRectPv(area, platformContext);
}
