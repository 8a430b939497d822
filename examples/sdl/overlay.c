/* overlay: Tessel's toolbar inside a program that owns its window, its loop
 * and its clock, here SDL2 with an SDL_Renderer. The program draws its own
 * scene and lays the toolbar over it from a streaming texture that only the
 * damaged rectangles update; the toolbar's tooltip is a second texture placed
 * where the control puts it. The loop sleeps in SDL_WaitEventTimeout until
 * the next input or the next timer of the toolbar: with nothing going on the
 * program uses no CPU at all.
 *
 *   overlay ARTDIR [--frames N] [--screenshot FILE.bmp] [--hover X,Y]
 *
 * ARTDIR holds player.rg, which examples/make_art.lua draws (the build puts
 * it in build/examples-art). --hover X,Y sends a pointer move to that point of
 * the window at the start; --frames N ends the program after N frames, having
 * written the last one to FILE.bmp when --screenshot names one.
 *
 *   cc overlay.c $(pkg-config --cflags --libs tessel sdl2) -o overlay
 */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <tessel/tessel.h>

enum { WindowW = 480, WindowH = 240, BarX = 80, BarY = 144, BarW = 320, BarH = 64 };

/* What Tessel told the program since the last frame. Its callbacks only note
 * it here: they may not call into Tessel. */
struct news {
    int damaged;
    int popup_changed;
};

static void on_damage(void* user) { ((struct news*)user)->damaged = 1; }
static void on_popup(void* user, const tessel_popup* popup) {
    (void)popup;
    ((struct news*)user)->popup_changed = 1;
}
/* The loop asks for the next due time every time round, so a change needs no
 * action of its own; a program whose loop waits elsewhere moves its timer here. */
static void on_timers(void* user) { (void)user; }

static int on_event(void* user, const char* event, const tessel_value* args, int nargs) {
    (void)user;
    printf("%s %s\n", event, nargs > 0 && args[0].kind == TESSEL_STRING ? args[0].string : "");
    fflush(stdout);
    return 0;
}

static int fail(tessel_host* host, const char* what) {
    fprintf(stderr, "overlay: %s: %s\n", what, tessel_errmsg(host));
    return 1;
}

/* Copies the damaged rectangles of a frame into a streaming texture of its
 * size, making the texture anew when the size changed. */
static SDL_Texture* upload(SDL_Renderer* renderer, SDL_Texture* texture, const tessel_frame* frame) {
    int w = 0, h = 0;
    if (texture != NULL) SDL_QueryTexture(texture, NULL, NULL, &w, &h);
    if (texture == NULL || w != frame->width || h != frame->height) {
        if (texture != NULL) SDL_DestroyTexture(texture);
        /* ARGB8888 is one native 32-bit word a pixel, 0xAARRGGBB: Tessel's layout. */
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, frame->width,
                                    frame->height);
        if (texture == NULL) return NULL;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    for (int i = 0; i < frame->damage_count; ++i) {
        const tessel_rect* d = &frame->damage[i];
        const SDL_Rect area = {d->x, d->y, d->width, d->height};
        const uint32_t* first = frame->pixels + (size_t)d->y * (size_t)(frame->stride / 4) + (size_t)d->x;
        SDL_UpdateTexture(texture, &area, first, frame->stride);
    }
    return texture;
}

/* The program's own drawing: a sky of bands and a sun. */
static void draw_scene(SDL_Renderer* renderer) {
    for (int band = 0; band < 12; ++band) {
        SDL_SetRenderDrawColor(renderer, (Uint8)(20 + band * 8), (Uint8)(40 + band * 12), (Uint8)(120 + band * 10), 255);
        const SDL_Rect r = {0, band * WindowH / 12, WindowW, WindowH / 12 + 1};
        SDL_RenderFillRect(renderer, &r);
    }
    SDL_SetRenderDrawColor(renderer, 250, 210, 80, 255);
    for (int dy = -30; dy <= 30; ++dy) {
        int dx = 0;
        while ((dx + 1) * (dx + 1) + dy * dy <= 900) ++dx;
        SDL_RenderDrawLine(renderer, 380 - dx, 60 + dy, 380 + dx, 60 + dy);
    }
}

static int save_bmp(SDL_Renderer* renderer, const char* path) {
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, WindowW, WindowH, 24, SDL_PIXELFORMAT_RGB24);
    if (shot == NULL) return -1;
    int rc = SDL_RenderReadPixels(renderer, NULL, SDL_PIXELFORMAT_RGB24, shot->pixels, shot->pitch);
    if (rc == 0) rc = SDL_SaveBMP(shot, path);
    SDL_FreeSurface(shot);
    return rc;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s ARTDIR [--frames N] [--screenshot FILE.bmp] [--hover X,Y]\n", argv[0]);
        return 2;
    }
    long frames_left = -1;
    const char* screenshot = NULL;
    int hover_x = -1, hover_y = -1;
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames_left = strtol(argv[++i], NULL, 10);
        else if (strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) screenshot = argv[++i];
        else if (strcmp(argv[i], "--hover") == 0 && i + 1 < argc) sscanf(argv[++i], "%d,%d", &hover_x, &hover_y);
    }
    if (tessel_check_version(TESSEL_VERSION_MAJOR) != TESSEL_OK) return fail(NULL, "version");

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "overlay: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Tessel inside your own loop", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, WindowW, WindowH, 0);
    SDL_Renderer* renderer = window != NULL ? SDL_CreateRenderer(window, -1, 0) : NULL;
    if (renderer == NULL) {
        fprintf(stderr, "overlay: %s\n", SDL_GetError());
        return 1;
    }

    /* A surface host: Tessel shows nothing itself and runs on our clock. */
    tessel_host_options options = TESSEL_HOST_OPTIONS_INIT;
    options.backend = TESSEL_SURFACE;
    tessel_host* host = NULL;
    if (tessel_host_open(&options, &host) != TESSEL_OK) return fail(NULL, "host");
    tessel_control_options place = TESSEL_CONTROL_OPTIONS_INIT;
    place.width = BarW;
    place.height = BarH;
    tessel_control* bar = NULL;
    if (tessel_control_create(host, &place, &bar) != TESSEL_OK) return fail(host, "control");

    tessel_value v = tessel_string(argv[1]);
    tessel_set(bar, "BitmapPath", &v);
    v = tessel_string("player.rg");
    tessel_set(bar, "BitmapResource", &v);
    v = tessel_string("wallpaper.bmp");
    tessel_set(bar, "Wallpaper", &v);
    v = tessel_boolean(1);
    tessel_set(bar, "ShowToolTip", &v);
    tessel_value args[2] = {tessel_string("Player")};
    tessel_call(bar, "StartForm", args, 1, NULL);
    const char* names[] = {"Play", "Pause", "Stop", "Repeat"};
    const char* looks[] = {"3,play.bmp,8,8", "3,pause.bmp,60,8", "3,stop.bmp,112,8", "3,repeat.bmp,176,8"};
    for (int i = 0; i < 4; ++i) {
        args[0] = tessel_string(names[i]);
        args[1] = tessel_string(looks[i]);
        if (tessel_call(bar, "AddButton", args, 2, NULL) != TESSEL_OK) return fail(host, "AddButton");
        args[1] = tessel_string(names[i]);
        tessel_call(bar, "SetButtonToolTip", args, 2, NULL);
    }
    args[0] = tessel_string("Eject");
    args[1] = tessel_string("9,eject.bmp,264,8");
    tessel_call(bar, "AddButton", args, 2, NULL);
    tessel_call(bar, "EndForm", NULL, 0, NULL);
    args[0] = tessel_string("Play;Pause;Stop");
    tessel_call(bar, "SetButtonGroup", args, 1, NULL);
    args[0] = tessel_string("Player");
    tessel_call(bar, "OpenForm", args, 1, NULL);
    tessel_on(bar, "ButtonPress", on_event, NULL);

    struct news news = {1, 0};
    tessel_surface_on_damage(bar, on_damage, &news);
    tessel_surface_on_popup(bar, on_popup, &news);
    tessel_on_timers_changed(host, on_timers, NULL);

    /* The toolbar's place on the screen, for its tooltip's edge rules. */
    SDL_Rect screen = {0, 0, 1024, 768};
    SDL_GetDisplayBounds(0, &screen);
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    tessel_surface_place(bar, wx + BarX, wy + BarY, screen.w, screen.h);

    if (hover_x >= 0) {
        SDL_Event move;
        memset(&move, 0, sizeof move);
        move.type = SDL_MOUSEMOTION;
        move.motion.windowID = SDL_GetWindowID(window);
        move.motion.x = hover_x;
        move.motion.y = hover_y;
        SDL_PushEvent(&move);
    }

    SDL_Texture* bar_texture = NULL;
    SDL_Texture* tip_texture = NULL;
    tessel_popup tip = {0, 0, 0, 0, 0};
    int inside = 0, held = 0, running = 1, redraw = 1;
    while (running) {
        /* Sleep until an event comes or the toolbar's next timer falls due. */
        int pending = 0;
        uint64_t due = 0, now = 0;
        tessel_next_timer(host, &pending, &due);
        tessel_now(host, &now);
        const int timeout = !pending ? -1 : due > now ? (int)(due - now) : 0;
        SDL_Event e;
        int got = timeout < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout);
        while (got) {
            switch (e.type) {
            case SDL_QUIT: running = 0; break;
            case SDL_KEYDOWN:
                if (e.key.keysym.sym == SDLK_ESCAPE) running = 0;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MOVED) {
                    tessel_surface_place(bar, e.window.data1 + BarX, e.window.data2 + BarY, screen.w, screen.h);
                } else if (e.window.event == SDL_WINDOWEVENT_LEAVE && inside && !held) {
                    tessel_surface_leave(bar);
                    inside = 0;
                } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    redraw = 1;
                }
                break;
            case SDL_MOUSEMOTION: {
                const int x = e.motion.x - BarX, y = e.motion.y - BarY;
                const int over = x >= 0 && y >= 0 && x < BarW && y < BarH;
                /* A press holds the pointer for the toolbar until the release. */
                if (over || held) {
                    tessel_surface_move(bar, x, y);
                    inside = 1;
                } else if (inside) {
                    tessel_surface_leave(bar);
                    inside = 0;
                }
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const int x = e.button.x - BarX, y = e.button.y - BarY;
                const int button = e.button.button == SDL_BUTTON_RIGHT    ? TESSEL_RIGHT
                                   : e.button.button == SDL_BUTTON_MIDDLE ? TESSEL_MIDDLE
                                                                          : TESSEL_LEFT;
                const int over = x >= 0 && y >= 0 && x < BarW && y < BarH;
                if (e.type == SDL_MOUSEBUTTONDOWN && over) {
                    tessel_surface_down(bar, x, y, button);
                    held = 1;
                } else if (e.type == SDL_MOUSEBUTTONUP && held) {
                    tessel_surface_up(bar, x, y, button);
                    held = 0;
                }
                break;
            }
            default: break;
            }
            got = SDL_PollEvent(&e);
        }
        tessel_run_timers(host);

        if (!news.damaged && !news.popup_changed && !redraw) continue;
        tessel_frame frame;
        if (news.damaged || bar_texture == NULL) {
            if (tessel_surface_read(bar, &frame) != TESSEL_OK) return fail(host, "read");
            bar_texture = upload(renderer, bar_texture, &frame);
        }
        if (news.popup_changed) {
            tessel_surface_popup(bar, &tip);
            if (tip.visible && tessel_surface_read_popup(bar, &frame) == TESSEL_OK && frame.width > 0)
                tip_texture = upload(renderer, tip_texture, &frame);
        }
        news.damaged = news.popup_changed = redraw = 0;

        draw_scene(renderer);
        const SDL_Rect bar_place = {BarX, BarY, BarW, BarH};
        SDL_RenderCopy(renderer, bar_texture, NULL, &bar_place);
        if (tip.visible && tip_texture != NULL) {
            SDL_GetWindowPosition(window, &wx, &wy);
            const SDL_Rect tip_place = {tip.x - wx, tip.y - wy, tip.width, tip.height};
            SDL_RenderCopy(renderer, tip_texture, NULL, &tip_place);
        }
        if (frames_left == 1 && screenshot != NULL && save_bmp(renderer, screenshot) != 0)
            fprintf(stderr, "overlay: cannot write %s: %s\n", screenshot, SDL_GetError());
        SDL_RenderPresent(renderer);
        if (frames_left > 0 && --frames_left == 0) running = 0;
    }

    tessel_control_free(bar);
    tessel_host_close(host);
    if (tip_texture != NULL) SDL_DestroyTexture(tip_texture);
    if (bar_texture != NULL) SDL_DestroyTexture(bar_texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
