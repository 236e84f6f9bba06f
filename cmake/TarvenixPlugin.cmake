# How plugin binaries are linked.
#
#   tarvenix_plugin_executable(<target> <sources>...)   add_executable + tarvenix_link_plugin
#   tarvenix_link_plugin(<target>)
#
# With TARVENIX_STATIC_PLUGIN OFF a plugin links like any other program.
#
# With it ON (release builds) the plugin is linked against the static archives
# of the libraries whose loading dominates start-up: gRPC (grpc++, grpc, gpr,
# upb, address_sorting), protobuf, abseil, c-ares, RE2, zlib, {fmt}
# (compiled here, Debian has no archive), OpenSSL and libstdc++/libgcc; glibc
# stays shared. libcurl is not linked at all: Debian's archive needs Kerberos,
# LDAP and RTMP, which have no archives, and loading the shared library with its
# two dozen dependencies costs the start-up several milliseconds. The API client
# opens it with dlopen on the first request instead (curl_transport.h); the
# plugin's own build (plugin/CMakeLists.txt) links the stand-ins for the few
# libcurl functions that other code calls by name, since they know the client.
# That libcurl brings its own shared OpenSSL; the static copy in the binary is
# not exported (--exclude-libs,ALL), so the two never mix.
#
# The same link caps the processor count gRPC sizes its thread pools for
# (static_link/grpc_cpu_cap.cc), makes a binary that is not position-
# independent (no relocations for the loader to apply) and places the code
# that runs at start-up first, together
# (static_link/startup_layout.ld, made by bench/startup_layout.py from the link
# map written beside each plugin): fewer threads to start, fewer pages to touch.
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
  target_link_libraries(${target} PRIVATE tarvenix_static_plugin_support)
  set_property(TARGET ${target} PROPERTY CXX_LINKER_LAUNCHER ${TARVENIX_STATIC_LINK_LAUNCHER})
  # A changed launcher (new flags) or code layout relinks the plugin.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${TARVENIX_STATIC_LINK_LAUNCHER})
  if(EXISTS ${TARVENIX_STARTUP_LAYOUT})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${TARVENIX_STARTUP_LAYOUT})
  endif()
endfunction()

function(tarvenix_plugin_executable target)
  add_executable(${target} ${ARGN})
  tarvenix_link_plugin(${target})
endfunction()

macro(_tarvenix_static_support)
  if(NOT TARGET tarvenix_static_plugin_support)
    # An archive, so that the linker takes only the members a binary needs:
    #   fmt_instantiations.cc  the compiled part of {fmt}
    #   grpc_cpu_cap.cc        the processor count gRPC sizes its threads for
    set(_tarvenix_static_dir ${CMAKE_SOURCE_DIR}/pluginsdk/server/static_link)
    add_library(tarvenix_static_plugin_support STATIC
      ${_tarvenix_static_dir}/fmt_instantiations.cc
      ${_tarvenix_static_dir}/grpc_cpu_cap.cc)
    # Include paths only: linking the library here would put it back on the
    # plugin's link line.
    target_include_directories(tarvenix_static_plugin_support PRIVATE ${CMAKE_SOURCE_DIR})
    foreach(_tarvenix_dep fmt::fmt)
      get_target_property(_tarvenix_dep_includes ${_tarvenix_dep} INTERFACE_INCLUDE_DIRECTORIES)
      if(_tarvenix_dep_includes)
        target_include_directories(tarvenix_static_plugin_support SYSTEM PRIVATE ${_tarvenix_dep_includes})
      endif()
    endforeach()
    set_source_files_properties(${_tarvenix_static_dir}/fmt_instantiations.cc PROPERTIES COMPILE_OPTIONS -w)
  endif()
  set(TARVENIX_STATIC_LINK_LAUNCHER ${CMAKE_BINARY_DIR}/tarvenix-static-link.sh)
  set(TARVENIX_STARTUP_LAYOUT ${CMAKE_SOURCE_DIR}/pluginsdk/server/static_link/startup_layout.ld)
  set(_tarvenix_launcher_text [=[#!/usr/bin/env bash
# Linker launcher for statically linked plugins (made by cmake/TarvenixPlugin.cmake).
# Receives the whole link command; swaps shared libraries for their archives.
set -euo pipefail

static_name() {
  case "$1" in
    grpc++|grpc|gpr|upb|address_sorting|protobuf|cares|re2|z|absl_*|ssl|crypto) return 0 ;;
    *) return 1 ;;
  esac
}

out=() output="" prev=""
for arg in "$@"; do
  [[ $prev == -o ]] && output=$arg
  prev=$arg
  case "$arg" in
    */libcurl.so* | -lcurl) continue ;;  # opened at run time instead
  esac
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
    continue  # replaced by tarvenix_static_plugin_support, which is on the line already
  fi
  if [[ -n $name && -n $dir && -f ${dir}lib$name.a ]] && static_name "$name"; then
    out+=("${dir}lib$name.a")
  else
    out+=("$arg")
  fi
done

# Archives in any order: search them as one group. Symbols of the archives stay
# private to the executable, so libraries opened later (libcurl, with its own
# shared OpenSSL) never bind to them.
# gRPC's processor queries go to grpc_cpu_cap.cc. The binary is not
# position-independent, as Go's plugins are not: a position-independent one
# this size has its 800 KB of tables of addresses (vtables, gRPC's and
# protobuf's tables) rewritten by the loader at every start, page by page,
# which is a third of the start-up.
# The code that runs at start-up comes first, together (startup_layout.ld,
# made by bench/startup_layout.py from the link map written here).
layout="@TARVENIX_STARTUP_LAYOUT@"
extra=()
[[ -f $layout ]] && extra+=("-Wl,-T,$layout")
[[ -n $output ]] && extra+=("-Wl,-Map,$output.map")
exec "${out[@]}" "${extra[@]}" -static-libstdc++ -static-libgcc -Wl,--exclude-libs,ALL -Wl,--gc-sections \
  -Wl,--wrap=gpr_cpu_num_cores -Wl,--wrap=gpr_cpu_current_cpu -no-pie -Wl,-O1 \
  -Wl,--start-group $(printf '%s\n' "${out[@]}" | grep '\.a$' | tr '\n' ' ') -Wl,--end-group
]=])
  string(REPLACE "@TARVENIX_STARTUP_LAYOUT@" "${TARVENIX_STARTUP_LAYOUT}" _tarvenix_launcher_text
         "${_tarvenix_launcher_text}")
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
