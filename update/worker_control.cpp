#include "update/worker_control.h"

void stopUpdateWorker() {}
