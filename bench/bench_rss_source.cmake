# rss-source's retrieval against a feed on a loopback web server: the
# plug-in's code and the tests' server are built in.
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_sources(${_n} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/LoopbackWebServer.cpp)
target_include_directories(${_n} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(${_n} PRIVATE PTRSSSource PkgConfig::CPPHTTPLIB Qt6::Widgets)
