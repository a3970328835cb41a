// The Action family's registration: InitActionFunctions registers the
// family from its one table, in the order the game file expects. The bodies
// live with the subsystems they serve (world/Function_Action.h and the
// headers it names). Game thread only.
#pragma once

void InitActionFunctions();
