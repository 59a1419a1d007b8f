# Run by the build (cmake -P): makes the throwaway release keys of the launcher tests and the
# build settings of the launchers built to trust them. The private keys stay in the build folder;
# nothing here is ever committed.
# - buildinfo.cpp: the end-to-end launcher (of this build's version), trusting key A
#   ("release.priv"; its public half in "trusted-keys.txt").
# - buildinfo-<V>.cpp: three launcher versions for the hand-over tests. 1.0.0 trusts A; 2.0.0
#   trusts A and a second key B ("b.priv"); 3.0.0 trusts A and B with A revoked.
# In: RELEASE_TOOL, TEMPLATE, OUT_DIR and the other build settings' values.
file(MAKE_DIRECTORY "${OUT_DIR}")

# keygen makes a key pair: its private half in OUT_DIR/priv, the line of its public half in
# OUT_DIR/pub and in var.
function(keygen priv pub var)
  execute_process(
    COMMAND "${RELEASE_TOOL}" keygen -out "${OUT_DIR}/${priv}" -force
    OUTPUT_FILE "${OUT_DIR}/${pub}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "kestrel-release keygen failed: ${status}")
  endif()
  file(READ "${OUT_DIR}/${pub}" text)
  set(${var} "${text}" PARENT_SCOPE)
endfunction()
keygen(release.priv trusted-keys.txt key_a)
keygen(b.priv b-keys.txt key_b)

# settings writes OUT_DIR/out: the build settings of a launcher of version that trusts the keys
# trusted, less revoked.
function(settings out version trusted revoked)
  set(KESTREL_LAUNCHER_VERSION "${version}")
  set(KESTREL_TRUSTED_KEYS_TEXT "${trusted}")
  set(KESTREL_REVOKED_KEYS_TEXT "${revoked}")
  configure_file("${TEMPLATE}" "${OUT_DIR}/${out}" @ONLY)
endfunction()
settings(buildinfo.cpp "${KESTREL_LAUNCHER_VERSION}" "${key_a}" "")
settings(buildinfo-1.0.0.cpp 1.0.0 "${key_a}" "")
settings(buildinfo-2.0.0.cpp 2.0.0 "${key_a}${key_b}" "")
settings(buildinfo-3.0.0.cpp 3.0.0 "${key_a}${key_b}" "${key_a}")
