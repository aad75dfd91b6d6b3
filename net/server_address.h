#pragma once

#include "core/text_string.h"

// The update server's root (scheme, host, port) is fixed when the program is
// built. Tests point the program at their own loopback server with
// setServerRootForTesting; nothing else changes it.
TextString serverRoot();
void setServerRootForTesting(const TextString& root);

// serverRoot() + "/zephyr/1/": "serverconfig.cfg" and "status.html" live here.
TextString updateBaseUrl();
// serverRoot() + "/zephyr/": "mods.cfg" lives here.
TextString listingBaseUrl();
