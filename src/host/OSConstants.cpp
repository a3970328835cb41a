// Stand-in platform constants: only the data-structure kinds that ds_exists
// takes are known so far.
#include "host/OSConstants.h"

#include "vm/Code_Constant.h"

void RegisterOSConstants()
{
    Code_Constant_AddReal("ds_type_map", 1);
    Code_Constant_AddReal("ds_type_list", 2);
    Code_Constant_AddReal("ds_type_stack", 3);
    Code_Constant_AddReal("ds_type_queue", 4);
    Code_Constant_AddReal("ds_type_grid", 5);
    Code_Constant_AddReal("ds_type_priority", 6);
}
