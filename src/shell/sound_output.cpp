#include "shell/sound_output.h"

#include "shell/program_module.h"

namespace quorvic {

SoundEngine *sound_engine(QString *error)
{
    // Loaded once; a module that failed is not tried again in this process.
    static QString failure;
    static SoundEngine *const engine = qobject_cast<SoundEngine *>(
        load_program_module("QUORVIC_SOUND_MODULE", kSoundModuleFile, QuorvicSoundEngine_iid, &failure));
    if (error)
        *error = failure;
    return engine;
}

} // namespace quorvic
