#pragma once

// curl_global_init exactly once, whichever thread asks first.
void EnsureCurlGlobalInit();
