#include "BenchSupport.h"
#include "editor/Animation.h"

#include <benchmark/benchmark.h>
#include <juce_opengl/juce_opengl.h>

#include <cstdlib>
#include <memory>

namespace
{
/** The CPU side of one frame: the frame values and the colour matrix from the shared settings. */
void BM_AnimationFrameCpu (benchmark::State& state)
{
    AnimationSettings settings;
    settings.colourIndex = 3;
    settings.cropY = 0.5f;
    double time = 12.0;
    for (auto _ : state)
    {
        settings.colourIndex = (settings.colourIndex.load() + 1) % 8;   // a tinted matrix every frame
        auto frame = makeBurningFilmFrame (settings, time, { 796, 596, 800, 1.0f, { 2, 2 } });
        benchmark::DoNotOptimize (frame);
        time += 1.0 / 30.0;
    }
}
BENCHMARK (BM_AnimationFrameCpu);

/** The reference: the library building one rotation transform (a sine and a cosine and a few
    products), about the arithmetic class of the frame maths. */
void BM_AnimationFrameCpuReference (benchmark::State& state)
{
    float angle = 0.1f;
    for (auto _ : state)
    {
        auto transform = juce::AffineTransform::rotation (angle).scaled (1.1f);
        benchmark::DoNotOptimize (transform);
        angle += 0.01f;
    }
}
BENCHMARK (BM_AnimationFrameCpuReference);
WEK_BENCH_RATIO ("BM_AnimationFrameCpu", "BM_AnimationFrameCpuReference");

//==============================================================================
/** A window on the X display with an OpenGL context of the framework's default kind, and an
    800 x 600 OpenGL image to draw frames into. */
class GlBench : private juce::OpenGLRenderer
{
public:
    GlBench()
    {
        window.setBounds (0, 0, 64, 64);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        context.setRenderer (this);
        context.attachTo (window);
        for (int i = 0; i < 300 && ! created; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    ~GlBench() override
    {
        context.detach();
        window.removeFromDesktop();
    }

    bool ready() const { return created; }

    /** Runs draw on the render thread into the image and waits for the GPU; returns its time in s. */
    template <typename Draw>
    double timeFrame (Draw&& draw)
    {
        juce::WaitableEvent done (true);
        double seconds = 0.0;
        context.executeOnGLThread ([&] (juce::OpenGLContext&)
        {
            if (! image.isValid())
                image = juce::Image (juce::Image::ARGB, 800, 600, true, juce::OpenGLImageType());
            const auto start = juce::Time::getHighResolutionTicks();
            {
                juce::Graphics g (image);
                draw (g);
            }
            juce::gl::glFinish();
            seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
            done.signal();
        }, false);
        while (! done.wait (0))
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        return seconds;
    }

    /** Releases the image on the render thread. */
    void release()
    {
        juce::WaitableEvent done (true);
        context.executeOnGLThread ([&] (juce::OpenGLContext&) { image = {}; done.signal(); }, false);
        while (! done.wait (0))
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

private:
    void newOpenGLContextCreated() override { created = true; }
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

    juce::Component window;
    juce::OpenGLContext context;
    std::atomic<bool> created { false };
    juce::Image image;
};

template <typename Draw>
void runGl (benchmark::State& state, Draw&& draw)
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        state.SkipWithError ("needs an X display with OpenGL (run under xvfb-run)");
        return;
    }
    GlBench gl;
    if (! gl.ready())
    {
        state.SkipWithError ("no OpenGL context");
        return;
    }
    gl.timeFrame (draw);   // compiles the program once, as the first frame of a context does
    for (auto _ : state)
        state.SetIterationTime (gl.timeFrame (draw));
    gl.release();
}

/** One 800 x 600 burning-film frame drawn by the fragment program (with Mesa's llvmpipe under
    Xvfb: the slowest renderer a user may have). */
void BM_AnimationFrameGl (benchmark::State& state)
{
    AnimationSettings settings;
    juce::OpenGLGraphicsContextCustomShader shader (burningFilmShaderText());
    double time = 20.0;
    runGl (state, [&] (juce::Graphics& g)
    {
        paintBurningFilmFrame (g, shader, makeBurningFilmFrame (settings, time, { 800, 600, 800, 1.0f, {} }));
        time += 1.0 / 30.0;
    });
}
BENCHMARK (BM_AnimationFrameGl)->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);

/** The reference: the framework filling the same image with a solid colour through its own shader. */
void BM_AnimationFrameGlReference (benchmark::State& state)
{
    runGl (state, [] (juce::Graphics& g) { g.fillAll (juce::Colours::darkgrey); });
}
BENCHMARK (BM_AnimationFrameGlReference)->UseManualTime()->Unit (benchmark::kMillisecond);
WEK_BENCH_RATIO ("BM_AnimationFrameGl/min_time:2.000/manual_time", "BM_AnimationFrameGlReference/manual_time");
} // namespace
