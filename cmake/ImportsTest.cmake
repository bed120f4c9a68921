# A Windows program is one static file: a test that it imports no DLL but
# the system's own, named in `dlls` (e.g. "KERNEL32|msvcrt").
function(orvik_add_imports_test target dlls)
  if(ORVIK_MAGIC)
    # libmagic, in every program with the engine, asks shlwapi where the
    # program lies (for a database beside it, which Orvik never uses).
    string(APPEND dlls "|SHLWAPI")
  endif()
  add_test(NAME ${target}_imports_only_system_dlls
    COMMAND sh -c "${CMAKE_OBJDUMP} -p \"$1\" | grep 'DLL Name:' | grep -viE ' (${dlls})\\.dll$' && exit 1; exit 0"
            sh $<TARGET_FILE:${target}>)
endfunction()
