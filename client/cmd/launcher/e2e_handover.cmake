# Run by the build (cmake -P): makes a second throwaway release key (B) beside the end-to-end
# key (A, "release.priv" and "trusted-keys.txt", made by e2e_buildinfo.cmake) and the build
# settings of three launcher versions: 1.0.0 trusts A; 2.0.0 trusts A and B; 3.0.0 trusts A and
# B with A revoked. The private keys stay in the build folder; nothing here is ever committed.
# In: RELEASE_TOOL, TEMPLATE, OUT_DIR, KESTREL_CLIENT_FLAVOUR, KESTREL_DEFAULT_UPDATES_URL.
execute_process(
  COMMAND "${RELEASE_TOOL}" keygen -out "${OUT_DIR}/b.priv" -force
  OUTPUT_FILE "${OUT_DIR}/b-keys.txt"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kestrel-release keygen failed: ${status}")
endif()
file(READ "${OUT_DIR}/trusted-keys.txt" key_a)
file(READ "${OUT_DIR}/b-keys.txt" key_b)

function(settings version trusted revoked)
  set(KESTREL_LAUNCHER_VERSION "${version}")
  set(KESTREL_TRUSTED_KEYS_TEXT "${trusted}")
  set(KESTREL_REVOKED_KEYS_TEXT "${revoked}")
  configure_file("${TEMPLATE}" "${OUT_DIR}/buildinfo-${version}.cpp" @ONLY)
endfunction()
settings(1.0.0 "${key_a}" "")
settings(2.0.0 "${key_a}${key_b}" "")
settings(3.0.0 "${key_a}${key_b}" "${key_a}")
