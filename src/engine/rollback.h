// Deleting the files of an aborted run, from its log section.
#pragma once

// Sets LogClosed, then deletes every file of the newest section of this
// product and version, counting FilesDone down with a UM_PROGRESS each.
void RollBackFiles();
