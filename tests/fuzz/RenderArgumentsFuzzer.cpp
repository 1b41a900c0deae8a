// libFuzzer target (make fuzz): any bytes as orvelle-render's command line, split into arguments
// at zero bytes, checked as the replay of kept inputs checks them (RenderArgumentsCheck.h).

#include "FuzzSupport.h"
#include "RenderArgumentsCheck.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    orvelle::fuzz::failOn (orvelle::test::checkRenderArguments (data, size), "render_args");
    return 0;
}
