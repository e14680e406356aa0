# The floor of the feed benchmark is libxml2's own tree parse.
target_link_libraries(${_n} PRIVATE PkgConfig::LIBXML2)
