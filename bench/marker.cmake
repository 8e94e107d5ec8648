# Marker search benchmark (bench/marker_scan.sh runs it).
add_executable(marker_bench ${CMAKE_CURRENT_LIST_DIR}/marker_bench.cc)
target_link_libraries(marker_bench PRIVATE quivox_core)
