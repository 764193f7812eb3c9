#include "../editors/DisplayTestSupport.h"

#include "BurningFilmReference.h"
#include "editor/Animation.h"
#include "processor/PluginProcessor.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>

namespace
{
using namespace juce::gl;

/** An overlay shown in a real window on the X display, its context attached and running. */
struct ShownOverlay
{
    explicit ShownOverlay (juce::Rectangle<int> area = { 0, 0, 804, 604 })
    {
        window.setBounds (area.withPosition (40, 40));
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        wek::test::pumpUntil ([this] { return window.isShowing(); });
        overlay = std::make_unique<AnimationOverlay> (processor.parameters, settings);
        window.addChildComponent (*overlay);
        overlay->setBounds (window.getLocalBounds().reduced (2));
        overlay->setActive (true);
        running = wek::test::pumpUntil ([this] { return overlay->getContext().hasNativeContext(); });
    }
    ~ShownOverlay()
    {
        overlay = nullptr;
        window.removeFromDesktop();
    }

    /** Runs work on the render thread with the context current and waits for it. */
    template <typename Work>
    void onRenderThread (Work&& work)
    {
        juce::WaitableEvent done (true);
        overlay->getContext().executeOnGLThread ([&] (juce::OpenGLContext&) { work(); done.signal(); }, false);
        // The render thread may need the message thread meanwhile, so keep the loop running.
        for (int i = 0; i < 500 && ! done.wait (0); ++i)
            wek::test::pump (10);
        ASSERT_TRUE (done.wait (0)) << "the render thread did not run the work";
    }

    /** Draws into an OpenGL image of the given size and reads it back. */
    template <typename Draw>
    juce::Image renderImage (int width, int height, Draw&& draw)
    {
        juce::Image result;
        onRenderThread ([&]
        {
            // Components may be painted here, as the framework paints them: under the message
            // thread's lock.
            const juce::MessageManagerLock lock;
            juce::Image target (juce::Image::ARGB, width, height, true, juce::OpenGLImageType());
            {
                juce::Graphics g (target);
                draw (g);
            }
            result = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
            juce::Graphics copy (result);
            copy.drawImageAt (target, 0, 0);
        });
        return result;
    }

    juce::Component window;
    PluginProcessor processor;
    std::shared_ptr<AnimationSettings> settings = std::make_shared<AnimationSettings>();
    std::unique_ptr<AnimationOverlay> overlay;
    bool running = false;
};

/** Mean absolute difference per channel, 0..255. */
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }
    return sum / (3.0 * a.getWidth() * a.getHeight());
}

/** Share of pixels that differ from the background colour by more than a few steps. */
double shareNotBackground (const juce::Image& image)
{
    int count = 0;
    const auto bg = wek::ui::background;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - bg.getRed()) + std::abs (p.getGreen() - bg.getGreen()) + std::abs (p.getBlue() - bg.getBlue()) > 12)
                ++count;
        }
    return count / double (image.getWidth() * image.getHeight());
}

BurningFilmFrame frameAt (const AnimationSettings& settings, double time, int width = 400, int height = 300)
{
    return makeBurningFilmFrame (settings, time, { width, height, width, 1.0f, {} });
}

TEST (AnimationOnDisplay, ShaderCompilesInTheFrameworksLanguageAndInBothVersions)
{
    WEK_REQUIRE_DISPLAY();
    ShownOverlay shown;
    ASSERT_TRUE (shown.running) << "no OpenGL context came up";

    juce::String frameworkResult, glVersion, renderer, legacyError, modernError;
    bool modernPath = false;
    shown.onRenderThread ([&]
    {
        glVersion = juce::String ((const char*) glGetString (GL_VERSION));
        renderer = juce::String ((const char*) glGetString (GL_RENDERER));
        modernPath = juce::OpenGLHelpers::getGLSLVersionString() != "#version 110";

        juce::Image target (juce::Image::ARGB, 16, 16, true, juce::OpenGLImageType());
        juce::Graphics g (target);
        const auto result = shown.overlay->getArtwork().getShader().checkCompilation (g.getInternalContext());
        frameworkResult = result.wasOk() ? "ok" : result.getErrorMessage();

        // Both languages the framework may hand the text to, whichever this context picks.
        const juce::String declarations = "varying vec4 frontColour;\nvarying vec2 pixelPos;\n#define pixelAlpha frontColour.a\n";
        const auto code = declarations + burningFilmShaderText();
        juce::OpenGLShaderProgram legacy (shown.overlay->getContext()), modern (shown.overlay->getContext());
        if (! legacy.addFragmentShader ("#version 110\n" + code))
            legacyError = legacy.getLastError();
        if (! modern.addFragmentShader ("#version 150\nout vec4 fragColor;\n"
                                        + code.replace ("varying", "in").replace ("gl_FragColor", "fragColor")))
            modernError = modern.getLastError();
    });

    std::cout << "OpenGL " << glVersion << " on " << renderer << "; the framework compiled the shader as GLSL "
              << (modernPath ? "1.50" : "1.10") << "\n";
    RecordProperty ("glVersion", glVersion.toStdString());
    RecordProperty ("glslPath", modernPath ? "1.50" : "1.10");
    EXPECT_EQ (frameworkResult, "ok");
    EXPECT_EQ (legacyError, "") << "GLSL 1.10";
    EXPECT_EQ (modernError, "") << "GLSL 1.50";
}

TEST (AnimationOnDisplay, RenderedFrameIsAPictureThatMovesWithTime)
{
    WEK_REQUIRE_DISPLAY();
    ShownOverlay shown;
    ASSERT_TRUE (shown.running);
    juce::OpenGLGraphicsContextCustomShader shader (burningFilmShaderText());
    const auto& settings = *shown.settings;

    const auto first = shown.renderImage (400, 300, [&] (juce::Graphics& g) { paintBurningFilmFrame (g, shader, frameAt (settings, 20.0)); });
    const auto later = shown.renderImage (400, 300, [&] (juce::Graphics& g) { paintBurningFilmFrame (g, shader, frameAt (settings, 23.0)); });
    const auto same = shown.renderImage (400, 300, [&] (juce::Graphics& g) { paintBurningFilmFrame (g, shader, frameAt (settings, 20.0)); });

    // Not blank: the film, its grain and the burn cover the picture with many different values.
    std::set<juce::uint32> values;
    for (int y = 0; y < first.getHeight(); y += 3)
        for (int x = 0; x < first.getWidth(); x += 3)
            values.insert (first.getPixelAt (x, y).getARGB());
    EXPECT_GT (values.size(), 200u);
    EXPECT_EQ (first.getPixelAt (200, 150).getAlpha(), 255);
    EXPECT_GT (meanDifference (first, later), 1.0) << "the picture did not change in 3 s";
    EXPECT_LT (meanDifference (first, same), 0.01) << "the same time gave another picture";

    // At this time the front has burnt through much of the dark film: both show.
    int dark = 0, bright = 0;
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x)
        {
            const auto brightness = first.getPixelAt (x, y).getBrightness();
            dark += brightness < 0.2f ? 1 : 0;
            bright += brightness > 0.5f ? 1 : 0;
        }
    EXPECT_GT (dark, 1000);
    EXPECT_GT (bright, 1000);
}

TEST (AnimationOnDisplay, SettingsReachTheShaderThroughItsUniforms)
{
    WEK_REQUIRE_DISPLAY();
    ShownOverlay shown;
    ASSERT_TRUE (shown.running);
    juce::OpenGLGraphicsContextCustomShader shader (burningFilmShaderText());
    AnimationSettings settings;
    const auto render = [&] { return shown.renderImage (400, 300, [&] (juce::Graphics& g) { paintBurningFilmFrame (g, shader, frameAt (settings, 20.0, 400, 300)); }); };

    settings.colourIndex = 8;
    const auto white = render();
    settings.colourIndex = 9;
    const auto grey = render();
    settings.colourIndex = 0;
    const auto pink = render();
    settings.colourIndex = 7;
    const auto pinkAgain = render();

    int colouredPixels = 0;
    double whiteSum = 0.0, greySum = 0.0;
    for (int y = 0; y < 300; y += 2)
        for (int x = 0; x < 400; x += 2)
        {
            const auto w = white.getPixelAt (x, y), g = grey.getPixelAt (x, y);
            EXPECT_LE (std::abs (g.getRed() - g.getBlue()), 1) << x << ", " << y;
            EXPECT_LE (std::abs (g.getRed() - g.getGreen()), 1) << x << ", " << y;
            whiteSum += w.getRed();
            greySum += g.getRed();
            const auto p = pink.getPixelAt (x, y);
            colouredPixels += std::abs (p.getRed() - p.getGreen()) > 4 ? 1 : 0;
        }
    EXPECT_NEAR (whiteSum / greySum, 1.1, 0.02) << "FFFFFF is the grey picture 10 % brighter";
    EXPECT_GT (colouredPixels, 1000);
    EXPECT_LT (meanDifference (pink, pinkAgain), 0.01);

    // A window wider than tall shows the top of its square canvas at crop 0 and the bottom at crop 1.
    settings.colourIndex = 9;
    settings.cropY = 0.0f;
    const auto top = render();
    settings.cropY = 1.0f;
    const auto bottom = render();
    EXPECT_GT (meanDifference (top, bottom), 1.0);
}

TEST (AnimationOnDisplay, ShaderDrawsWhatTheFormulasGiveOnTheCpu)
{
    WEK_REQUIRE_DISPLAY();
    ShownOverlay shown;
    ASSERT_TRUE (shown.running);
    juce::OpenGLGraphicsContextCustomShader shader (burningFilmShaderText());

    struct Case
    {
        int width, height, colour;
        float speed, glow, scale, crop;
        double time;
        float renderScale;
        juce::Point<int> origin;
    };
    // The defaults, a wide window cropped to its bottom, a narrow one, a tinted and a slow one; a
    // context at twice the pixel density with the artwork away from its corner.
    const std::array<Case, 6> cases { {
        { 320, 240, 9, 2.0f, 1.0f, 0.1f, 0.0f, 20.0, 1.0f, {} },
        { 400, 150, 4, 2.0f, 3.0f, 0.5f, 1.0f, 47.25, 1.0f, {} },
        { 200, 260, 0, 8.0f, 0.0f, 2.0f, 0.3f, 3.5, 1.0f, {} },
        { 300, 200, 6, 0.0f, 2.0f, 0.3f, 0.6f, 71.0, 1.0f, {} },
        { 256, 256, 8, 1.0f, 1.0f, 1.0f, 0.0f, 0.0, 1.0f, {} },
        { 200, 120, 9, 2.0f, 1.0f, 0.4f, 0.8f, 12.0, 2.0f, { 10, 6 } },
    } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " colour " + juce::String (c.colour)
                      + " scale " + juce::String (c.renderScale));
        AnimationSettings settings;
        wek::test::film::setLook (settings, c.colour, c.speed, c.glow, c.scale, c.crop);
        const auto frame = makeBurningFilmFrame (settings, c.time, { c.width, c.height, c.width, c.renderScale, c.origin });
        const auto cpu = wek::test::film::render (frame);

        // Painted like the context paints its component: scaled to physical pixels, the artwork
        // at its place inside the component.
        const auto offset = (c.origin.toFloat() * c.renderScale).roundToInt();
        const auto gpu = shown.renderImage (offset.x + cpu.getWidth(), offset.y + cpu.getHeight(), [&] (juce::Graphics& g)
        {
            g.addTransform (juce::AffineTransform::scale (c.renderScale));
            g.setOrigin (c.origin);
            paintBurningFilmFrame (g, shader, frame);
        }).getClippedImage (cpu.getBounds() + offset);

        int far = 0;
        for (int y = 0; y < cpu.getHeight(); ++y)
            for (int x = 0; x < cpu.getWidth(); ++x)
            {
                const auto p = gpu.getPixelAt (x, y), q = cpu.getPixelAt (x, y);
                const auto worst = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                               std::abs (p.getBlue() - q.getBlue()) });
                far += worst > 8 ? 1 : 0;
            }
        // Hashes of large coordinates may round differently on the GPU: a few grain pixels and
        // sparks may differ, the picture may not.
        EXPECT_LT (meanDifference (gpu, cpu), 1.0);
        EXPECT_LE (far, cpu.getWidth() * cpu.getHeight() / 1000);
    }
}

TEST (AnimationOnDisplay, TheArtworkPaintsThroughTheContextOfItsOverlay)
{
    WEK_REQUIRE_DISPLAY();
    ShownOverlay shown;
    ASSERT_TRUE (shown.running);
    auto& artwork = shown.overlay->getArtwork();
    EXPECT_TRUE (shown.overlay->isContextAttachedHere());

    const auto frame = shown.renderImage (artwork.getWidth(), artwork.getHeight(),
                                          [&] (juce::Graphics& g) { artwork.paintEntireComponent (g, false); });
    EXPECT_GT (shareNotBackground (frame), 0.3) << "the artwork left only its background";
    const juce::File gallery (WEK_GALLERY_DIR);
    if (gallery.createDirectory())
    {
        const auto file = gallery.getChildFile ("animation-burning-film-opengl.png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (frame, out));
    }

    // Painted without an OpenGL context, the artwork is just the background.
    const auto plain = artwork.createComponentSnapshot (artwork.getLocalBounds());
    EXPECT_EQ (shareNotBackground (plain), 0.0);

    // The time runs while the overlay shows (its frames come when a busy machine gets to them).
    const auto before = artwork.getTimeSeconds();
    EXPECT_TRUE (wek::test::pumpUntil ([&] { return artwork.getTimeSeconds() > before + 0.1; }))
        << "the time stays at " << artwork.getTimeSeconds() << " s from " << before << " s";

    // Hiding detaches the context and ends its render thread's native context.
    shown.overlay->setActive (false);
    EXPECT_FALSE (shown.overlay->isVisible());
    EXPECT_EQ (shown.overlay->getContext().getTargetComponent(), nullptr);
    EXPECT_FALSE (shown.overlay->getContext().hasNativeContext());
    const auto hiddenAt = artwork.getTimeSeconds();
    wek::test::pump (200);
    EXPECT_EQ (artwork.getTimeSeconds(), hiddenAt);

    // Shown again, it attaches again.
    shown.overlay->setActive (true);
    EXPECT_TRUE (shown.overlay->isContextAttachedHere());
    EXPECT_TRUE (wek::test::pumpUntil ([&] { return shown.overlay->getContext().hasNativeContext(); }));
}
} // namespace
