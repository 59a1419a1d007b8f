# Run by the build (cmake -P): makes a throwaway release key pair for the end-to-end test and
# the build settings of a launcher that trusts its public half. The private key stays in the
# build folder; nothing here is ever committed.
# In: RELEASE_TOOL, TEMPLATE, OUT_DIR and the other build settings' values.
file(MAKE_DIRECTORY "${OUT_DIR}")
execute_process(
  COMMAND "${RELEASE_TOOL}" keygen -out "${OUT_DIR}/release.priv" -force
  OUTPUT_FILE "${OUT_DIR}/trusted-keys.txt"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kestrel-release keygen failed: ${status}")
endif()
file(READ "${OUT_DIR}/trusted-keys.txt" KESTREL_TRUSTED_KEYS_TEXT)
configure_file("${TEMPLATE}" "${OUT_DIR}/buildinfo.cpp" @ONLY)
