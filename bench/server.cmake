# Imports into a shared register on PostgreSQL beside the set-based floor; it
# runs against the server VEYRA_TEST_PG names (tests/support/pg_cluster.sh).
add_executable(bench_server ${CMAKE_CURRENT_LIST_DIR}/bench_server.cpp)
target_link_libraries(bench_server PRIVATE veyra_benchgen veyra_testsupport_core)
