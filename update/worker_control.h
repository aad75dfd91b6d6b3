#pragma once

// Asks a running update worker to stop, aborts its transfer (removing the
// temporary file, leaving the target as it was) and waits until it has ended,
// about a second at most. Does nothing when no worker runs. GUI thread only.
void stopUpdateWorker();
