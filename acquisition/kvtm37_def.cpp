/*
 * Holds the process's one settings object, built on first use.
 */
#include "acquisition/kvtm37_def.h"

namespace sorvanta {

kvtm37_def& process_state() {
    static kvtm37_def state;
    return state;
}

}  // namespace sorvanta
