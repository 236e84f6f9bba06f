# Nearly every file parses the standard library, nlohmann/json and {fmt}
# (and a test GoogleTest and GoogleMock): a target precompiles them once.
# Only without a compiler launcher: ccache declines files built with a
# precompiled header unless told to accept them, and a cached build pays no
# parsing anyway.
function(tarvenix_precompile_common target)
  if(CMAKE_CXX_COMPILER_LAUNCHER OR NOT TARGET ${target})
    return()
  endif()
  set(headers <algorithm> <chrono> <functional> <map> <memory> <optional> <string> <string_view> <utility>
              <vector> <fmt/format.h> <nlohmann/json.hpp>)
  if("TEST" IN_LIST ARGN)
    list(APPEND headers <gmock/gmock.h> <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
