// The whole road of a frame through the module file: pre-render, render, marker.
#include "module_host.h"
#include "plugin/params/param_index.h"
#include "refhost/machinery/frame.h"

namespace {

using RenderSmokeTest = ModuleHostTest;

TEST_F(RenderSmokeTest, GuideOnAnOpenPathPaintsTheMarkerAtTheOffset) {
  host_.SetTestCardLayer(64, 48);
  ASSERT_EQ(host_.StartInstance(), PF_Err_NONE);
  // Mask 3 is an open path (the flag is false) from 10,20 to 50,20, so an offset of 50 percent
  // falls at its midpoint, 30,20, the pixel read below.
  host_.masks.Add(3, false, {{{10, 20}, {}, {}}, {{50, 20}, {}, {}}});
  ASSERT_TRUE(host_.params.SetValue(PARAM_PATH, 3.0));
  ASSERT_TRUE(host_.params.SetValue(PARAM_OFFSET_PERCENT, 50.0));
  // The same path and offset are rendered at each of the three pixel depths.
  for (PF_PixelFormat format :
       {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128}) {
    refhost::FrameResult frame = refhost::RenderFrame(host_, {0, format, {1, 1}, 3});
    ASSERT_EQ(frame.Result(), PF_Err_NONE);
    // The 8-bit format is held to a different count of changed pixels than the two deeper formats.
    EXPECT_EQ(frame.output->CountDifferences(*frame.input),
              format == PF_PixelFormat_ARGB32 ? 147 : 133);
    const PF_PixelFloat centre = frame.output->ReadFloat(30, 20);
    EXPECT_NEAR(centre.red, 86 / 255.0, 1e-4);
  }
  ExpectClean();
}

}  // namespace
