# Build settings compiled into the launcher. Packagers and tests set them on the cmake line.
set(KESTREL_LAUNCHER_VERSION "" CACHE STRING "Launcher version (release form, e.g. 0.2.5); empty is a development build")
set(KESTREL_CLIENT_FLAVOUR "" CACHE STRING "Client flavour: empty for the 2D client, 2.5d for the 2.5D client")
set(KESTREL_DEFAULT_UPDATES_URL "https://updates.kestrelmark.example/updates/" CACHE STRING
    "Default update address (https, path ending in /updates/)")
set(KESTREL_TRUSTED_KEYS_FILE "" CACHE FILEPATH "Text file of trusted release public keys; empty: no keys")
set(KESTREL_REVOKED_KEYS_FILE "" CACHE FILEPATH
    "Text file of revoked release public keys (same form); a signature by one never counts")
