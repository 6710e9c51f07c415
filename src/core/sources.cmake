# The pure units, also built natively by the fuzz project, which reads this list.
set(CORE_SOURCES
    argument_splitter.cpp
    capture_writer.cpp
    command.cpp
    fault_message_text.cpp
    installed_path.cpp
    library_path.cpp
    message_inserts.cpp
    missing_dependency.cpp
    nsis_writer.cpp
    pe_image.cpp
    reg_file_limits.cpp
    registry_tree.cpp
    reg_file_writer.cpp
    scratch_key_name.cpp
    shared_registry_keys.cpp
    utf8_text.cpp)
