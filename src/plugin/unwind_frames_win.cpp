// Registration of the x86 DLL's unwind tables with its own static unwinder.
//
// The C runtime's constructor (crtend.o) calls crtbegin.o's
// __gcc_register_frame, which first asks the loader for libgcc_s_dw2-1.dll:
// a lookup that Wine answers by trying the name in every folder of the search
// path, about ten failed opens at every load. Worse, when some other module of
// the installer did load that DLL, the tables would be registered with its
// unwinder, not with the one linked into this DLL, and no exception thrown
// here could be caught. The link sends crtend.o's call here instead
// (--wrap=__gcc_register_frame, x86 only: x86-64 unwinds by its own tables).
#include <windows.h>

#include <cstdlib>
#include <cstring>

extern "C" {
// libgcc's registry (unwind-dw2-fde), linked in statically.
void __register_frame_info(const void* begin, void* object);
void* __deregister_frame_info(const void* begin);
// crtbegin.o's own registration, for an image whose tables are not found.
void __real___gcc_register_frame();
extern IMAGE_DOS_HEADER __ImageBase;
}

namespace {
// libgcc's registration record (six words in GCC 12), kept by the unwinder
// until deregistration; room to spare.
alignas(8) void* g_object[12];
const void* g_frames = nullptr;

// The image's .eh_frame section: its own output section in ld's scripts,
// with crtbegin.o's tables first and crtend.o's terminator last. The image
// is stripped, so its name is cut to the header's eight characters.
const void* ImageFrames() {
  auto* base = reinterpret_cast<const unsigned char*>(&__ImageBase);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + __ImageBase.e_lfanew);
  const IMAGE_SECTION_HEADER* s = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++s) {
    if (std::memcmp(s->Name, ".eh_fram", 8) == 0 && s->Misc.VirtualSize >= 4) {
      return base + s->VirtualAddress;
    }
  }
  return nullptr;
}

void DeregisterFrames() { __deregister_frame_info(g_frames); }
}  // namespace

extern "C" void __wrap___gcc_register_frame() {
  g_frames = ImageFrames();
  if (g_frames == nullptr) {
    __real___gcc_register_frame();
    return;
  }
  __register_frame_info(g_frames, g_object);
  std::atexit(DeregisterFrames);
}
