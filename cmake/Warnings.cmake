# The renderers are defined to the pixel by single-precision rounding, so float
# arithmetic must be neither fused nor reordered: no -ffast-math, no contraction.
set(ORVANE_COMMON_FLAGS -ffp-contract=off -fno-fast-math)
if(ORVANE_SANITIZE)
  list(APPEND ORVANE_COMMON_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
       -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
add_compile_options(${ORVANE_COMMON_FLAGS})

function(orvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wformat=2 -Wno-missing-field-initializers)
endfunction()
