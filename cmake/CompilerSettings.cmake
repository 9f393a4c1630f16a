# Shared compile settings: every target links quorvane_options instead of repeating flags.
add_library(quorvane_options INTERFACE)
target_compile_features(quorvane_options INTERFACE cxx_std_20)
# GCC and Clang (mingw-w64 among them) share one set of flags; MSVC, for a Windows build, its own.
if(MSVC)
    set(QUORVANE_GNU_FLAGS OFF)
    target_compile_options(quorvane_options INTERFACE /W4 /permissive- /utf-8 /Zc:__cplusplus /EHsc)
    target_compile_definitions(quorvane_options INTERFACE NOMINMAX UNICODE _UNICODE)
else()
    set(QUORVANE_GNU_FLAGS ON)
    target_compile_options(quorvane_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
        -Woverloaded-virtual -Wnon-virtual-dtor -Wcast-qual)
endif()
# Linker scripts and --exclude-libs are the GNU linker's (and lld's) on ELF targets; a DLL exports only what its
# code marks for export anyway.
if(QUORVANE_GNU_FLAGS AND NOT WIN32 AND NOT APPLE)
    set(QUORVANE_ELF_LINKER ON)
else()
    set(QUORVANE_ELF_LINKER OFF)
endif()
target_compile_definitions(quorvane_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER
    QT_NO_KEYWORDS
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)
target_include_directories(quorvane_options INTERFACE ${PROJECT_SOURCE_DIR})

if(QUORVANE_WERROR)
    target_compile_options(quorvane_options INTERFACE $<IF:$<BOOL:${MSVC}>,/WX,-Werror>)
endif()

if(QUORVANE_SANITIZE AND NOT QUORVANE_GNU_FLAGS)
    message(FATAL_ERROR "QUORVANE_SANITIZE needs GCC or Clang; configure the Windows build without it")
elseif(QUORVANE_SANITIZE)
    target_compile_options(quorvane_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                      -fno-sanitize-recover=undefined)
    target_link_options(quorvane_options INTERFACE -fsanitize=address,undefined)
endif()

# Linking is a large share of a fresh build: every test executable links the UI library, with debug information and
# the sanitizers. lld links one in about a quarter of the CPU time of the default linker (measured on
# tst_app_shell_e2e: 1.8 s against 6.6 s); scripts/setup.sh installs it, and without it the default linker is used.
if(QUORVANE_ELF_LINKER)
    include(CheckLinkerFlag)
    check_linker_flag(CXX "-fuse-ld=lld" QUORVANE_HAVE_LLD)
    if(QUORVANE_HAVE_LLD)
        target_link_options(quorvane_options INTERFACE -fuse-ld=lld)
    endif()
endif()
