# How plugin binaries are linked.
#
#   tarvenix_plugin_executable(<target> <sources>...)   add_executable + tarvenix_link_plugin
#   tarvenix_link_plugin(<target>)
#
# With TARVENIX_STATIC_PLUGIN OFF a plugin links like any other program.
#
# With it ON (release builds) the plugin is linked against the static archives
# of the libraries whose loading dominates start-up: gRPC (grpc++, grpc, gpr,
# upb, address_sorting), protobuf, abseil, c-ares, RE2, zlib, inih, {fmt}
# (compiled here, Debian has no archive) and libstdc++/libgcc; glibc stays
# shared. libcurl stays shared: Debian's archive needs Kerberos, LDAP and RTMP,
# which have no archives, so OpenSSL stays shared too whenever libcurl is on the
# link line (one OpenSSL in the process); without libcurl it is static as well.
#
# The swap happens on the final link command only, through a linker launcher
# that replaces each shared library on the command line by its archive. The
# libraries themselves and every other target link as usual.
include_guard(GLOBAL)

function(tarvenix_link_plugin target)
  if(NOT TARVENIX_STATIC_PLUGIN)
    return()
  endif()
  _tarvenix_static_support()
  target_link_libraries(${target} PRIVATE tarvenix_fmt_static)
  set_property(TARGET ${target} PROPERTY CXX_LINKER_LAUNCHER ${TARVENIX_STATIC_LINK_LAUNCHER})
endfunction()

function(tarvenix_plugin_executable target)
  add_executable(${target} ${ARGN})
  tarvenix_link_plugin(${target})
endfunction()

macro(_tarvenix_static_support)
  if(NOT TARGET tarvenix_fmt_static)
    add_library(tarvenix_fmt_static STATIC ${CMAKE_SOURCE_DIR}/pluginsdk/server/static_link/fmt_instantiations.cc)
    get_target_property(_tarvenix_fmt_includes fmt::fmt INTERFACE_INCLUDE_DIRECTORIES)
    if(_tarvenix_fmt_includes)
      target_include_directories(tarvenix_fmt_static SYSTEM PRIVATE ${_tarvenix_fmt_includes})
    endif()
    target_compile_options(tarvenix_fmt_static PRIVATE -w)
  endif()
  set(TARVENIX_STATIC_LINK_LAUNCHER ${CMAKE_BINARY_DIR}/tarvenix-static-link.sh)
  set(_tarvenix_launcher_text [=[#!/usr/bin/env bash
# Linker launcher for statically linked plugins (made by cmake/TarvenixPlugin.cmake).
# Receives the whole link command; swaps shared libraries for their archives.
set -euo pipefail

static_name() {
  case "$1" in
    grpc++|grpc|gpr|upb|address_sorting|protobuf|cares|re2|z|inih|INIReader|absl_*) return 0 ;;
    ssl|crypto) [[ $with_curl == 0 ]] ;;
    *) return 1 ;;
  esac
}

with_curl=0
for arg in "$@"; do
  case "$arg" in */libcurl.so* | -lcurl) with_curl=1 ;; esac
done

out=()
for arg in "$@"; do
  name="" dir=""
  if [[ $arg =~ ^(.*/)lib([A-Za-z0-9_+.-]+)\.so(\.[0-9.]+)?$ ]]; then
    dir=${BASH_REMATCH[1]} name=${BASH_REMATCH[2]}
  elif [[ $arg =~ ^-l([A-Za-z0-9_+.-]+)$ ]]; then
    name=${BASH_REMATCH[1]}
    for d in /usr/lib/x86_64-linux-gnu /usr/lib/aarch64-linux-gnu /usr/lib; do
      [[ -f $d/lib$name.a ]] && { dir=$d/; break; }
    done
  fi
  if [[ $name == fmt && -n $dir ]]; then
    continue  # replaced by tarvenix_fmt_static, which is on the line already
  fi
  if [[ -n $name && -n $dir && -f ${dir}lib$name.a ]] && static_name "$name"; then
    out+=("${dir}lib$name.a")
  else
    out+=("$arg")
  fi
done

# Archives in any order: search them as one group. Symbols of the archives stay
# private to the executable, so shared libraries (libcurl) never bind to them.
exec "${out[@]}" -static-libstdc++ -static-libgcc -Wl,--exclude-libs,ALL -Wl,--gc-sections \
  -Wl,--start-group $(printf '%s\n' "${out[@]}" | grep '\.a$' | tr '\n' ' ') -Wl,--end-group
]=])
  set(_tarvenix_launcher_old "")
  if(EXISTS ${TARVENIX_STATIC_LINK_LAUNCHER})
    file(READ ${TARVENIX_STATIC_LINK_LAUNCHER} _tarvenix_launcher_old)
  endif()
  if(NOT _tarvenix_launcher_old STREQUAL _tarvenix_launcher_text)
    file(WRITE ${TARVENIX_STATIC_LINK_LAUNCHER} "${_tarvenix_launcher_text}")
    file(CHMOD ${TARVENIX_STATIC_LINK_LAUNCHER} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endmacro()
