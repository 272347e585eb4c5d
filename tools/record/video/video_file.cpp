#include "tools/record/video/video_file.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "host/whole_file.h"
#include "tools/record/video/codecs.h"
#include "tools/record/video/ffmpeg_libs.h"

namespace loader::video {

namespace {

constexpr int kIoBuffer = 1 << 16;
// Encoded pictures wait for the sound's format in kHeldRoom at most, and
// for this long at most: past either the sound takes the default format. So
// the sound a run that never played gets at its end is quick to encode,
// however long the run.
constexpr int64_t kHeldSeconds = 300;
constexpr int kDefaultSoundRate = 16000;

const char* muxer_name(Container c) {
  switch (c) {
    case Container::mp4: return "mp4";
    case Container::webm: return "webm";
    case Container::mkv: return "matroska";
  }
  return "";
}

}  // namespace

bool parse_size(const std::string& text, VideoSettings* settings, std::string* error) {
  if (text == "native") {
    settings->width = kNativeWidth;
    settings->height = kNativeHeight;
    settings->native = true;
    return true;
  }
  // Digits, x, digits: no blanks or signs, which a number reader would let by.
  int w = 0, h = 0;
  const size_t x = text.find_first_of("xX");
  auto number = [](std::string_view digits, int* n) {
    if (digits.empty() || digits.size() > 5) return false;
    *n = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return false;
      *n = *n * 10 + (c - '0');
    }
    return true;
  };
  if (x == std::string::npos || !number(std::string_view(text).substr(0, x), &w) ||
      !number(std::string_view(text).substr(x + 1), &h) || w < 160 || h < 120 || w > 7680 || h > 4320 || w % 2 ||
      h % 2) {
    *error = "--video-size '" + text + "' is not WIDTHxHEIGHT with even sizes from 160x120 to 7680x4320, or native";
    return false;
  }
  settings->width = w;
  settings->height = h;
  settings->native = false;
  return true;
}

bool plan_encoders(VideoSettings* settings, int cores, std::string* error) {
  const VideoSettings& s = *settings;
  // The program, its sound and the file's own writing take some 100 MiB.
  const size_t rest = (size_t{100} << 20) + kHeldRoom + s.packet_room;
  const size_t each = encoder_bytes(s.container, s.width, s.height);
  const size_t fit = kVideoMemory > rest ? (kVideoMemory - rest) / each : 0;
  if (fit == 0) {
    // The largest even size of this frame's shape that one encoder fits.
    int w = s.width, h = s.height;
    for (double scale = 1; w >= 2 && h >= 2 && rest + encoder_bytes(s.container, w, h) > kVideoMemory;) {
      scale *= 0.995;
      w = static_cast<int>(s.width * scale) / 2 * 2;
      h = static_cast<int>(s.height * scale) / 2 * 2;
    }
    char line[320];
    std::snprintf(line, sizeof line,
                  "--video-size %dx%d is too large for a .%s video: it would take %.1f GiB of memory with even one "
                  "encoder, and a video takes at most %zu GiB (at this shape, up to %dx%d)",
                  s.width, s.height, extension_of(s.container), double(each + rest) / double(size_t{1} << 30),
                  kVideoMemory >> 30, w, h);
    *error = line;
    return false;
  }
  cores = std::max(cores, 1);
  // One core is the run's: an encoder fewer than the cores, but their
  // threads may use it too (the run's thread waits for them much of the time).
  const size_t room = std::max(kEncoderBudget, each);
  const int encoders =
      static_cast<int>(std::clamp<size_t>(room / each, 1, static_cast<size_t>(std::max(cores - 1, 1))));
  const int most = std::min(encoder_threads_at_most(s.container, s.width, s.height), std::max(cores / encoders, 1));
  int threads = 1;
  while (threads < most &&
         static_cast<size_t>(encoders) * encoder_bytes(s.container, s.width, s.height, threads + 1) <= room)
    ++threads;
  settings->encoders = encoders;
  settings->encoder_threads = threads;
  return true;
}

struct VideoFile::Impl {
  // ---- the file -------------------------------------------------------------------
  host::OutputFile out;
  bool stream = false;  // cannot go back in it
  // pos is where the muxer writes next and end is how much has been written. seek_cb refuses
  // targets past end, so pos never exceeds it and the file gets no holes.
  int64_t pos = 0, end = 0;
  std::string io_error;

  static int write_cb(void* opaque,
#if LIBAVFORMAT_VERSION_MAJOR >= 61
                      const
#endif
                      uint8_t* buf,
                      int size) {
    auto* self = static_cast<Impl*>(opaque);
    return self->write_at(std::span<const uint8_t>(buf, static_cast<size_t>(size)));
  }
  static int64_t seek_cb(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<Impl*>(opaque);
    // AVSEEK_FORCE is a flag added to the mode, so it is masked off first. AVSEEK_SIZE asks for
    // the length and must not move pos.
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE: return self->end;
      case SEEK_SET: break;
      case SEEK_CUR: offset += self->pos; break;
      case SEEK_END: offset += self->end; break;
      default: return AVERROR(EINVAL);
    }
    if (offset < 0 || offset > self->end) return AVERROR(EINVAL);
    self->pos = offset;
    return offset;
  }
  int write_at(std::span<const uint8_t> data) {
    // After one failed write all later ones fail as well, and io_error keeps the first reason.
    if (!io_error.empty()) return AVERROR(EIO);
    // Over what is written already, then on at the end.
    const size_t over = static_cast<size_t>(std::min<int64_t>(end - pos, static_cast<int64_t>(data.size())));
    if (over > 0 && !out.rewrite(static_cast<uint64_t>(pos), data.first(over), &io_error)) return AVERROR(EIO);
    if (over < data.size() && !out.write(data.subspan(over), &io_error)) return AVERROR(EIO);
    pos += static_cast<int64_t>(data.size());
    end = std::max(end, pos);
    return static_cast<int>(data.size());
  }

  // ---- the container --------------------------------------------------------------
  VideoSettings settings;
  PictureSettings pictures;
  AVFormatContext* fmt = nullptr;
  AVIOContext* io = nullptr;
  AVStream* video = nullptr;
  AVStream* audio = nullptr;
  bool header = false;
  Packets held;  // encoded pictures before the header
  int64_t pictures_written = 0;
  size_t held_bytes = 0;
  std::unique_ptr<PartEncoders> parts;
  const std::atomic<int>* stop = nullptr;

  // ---- the sound ------------------------------------------------------------------
  AVCodecContext* sound_enc = nullptr;
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  AVFrame* sound_frame = nullptr;
  int sound_rate = 0, sound_channels = 0;  // the source's, once known
  // Silence stands for the sound until it comes: the header is out, but the
  // program has not played yet. The source is then 16000 Hz mono, and the
  // sound's own samples for the time the silence covered are left out.
  bool provisional = false;
  int64_t skip_frames = 0;
  int64_t sound_pts = 0;      // samples given to the encoder
  int64_t source_frames = 0;  // frames of the source's samples taken
  uint8_t** converted = nullptr;
  int converted_room = 0;

  ~Impl() {
    parts.reset();
    free_packets(held);
    if (converted) ff().av_freep(&converted[0]);
    ff().av_freep(&converted);
    ff().av_frame_free(&sound_frame);
    ff().av_audio_fifo_free(fifo);
    ff().swr_free(&resampler);
    ff().avcodec_free_context(&sound_enc);
    ff().avformat_free_context(fmt);
    if (io) ff().av_freep(&io->buffer);
    ff().avio_context_free(&io);
  }

  bool stopping() const { return stop && stop->load() != 0; }

  std::string fail_io(int r, const std::string& what) {
    // The output's own reason says more than the code FFmpeg passes back, so it wins.
    if (!io_error.empty()) return io_error;
    return av_error("cannot write " + out.name() + ": " + what, r);
  }

  // ---- writing --------------------------------------------------------------------

  bool write_pictures(Packets packets, std::string* error) {
    bool ok = true;
    for (AVPacket*& p : packets) {
      if (!ok) break;
      if (!header) {
        held_bytes += static_cast<size_t>(p->size);
        held.push_back(p);
        p = nullptr;
        continue;
      }
      ok = write_picture(p, error);
      p = nullptr;
    }
    free_packets(packets);
    if (ok && !header && held_bytes > kHeldRoom) ok = start(kDefaultSoundRate, 1, error);
    return ok;
  }

  AVRational frame_time() const {
    return AVRational{static_cast<int>(settings.rate.den), static_cast<int>(settings.rate.num)};
  }

  bool write_picture(AVPacket* p, std::string* error) {
    p->stream_index = video->index;
    p->duration = 1;
    ff().av_packet_rescale_ts(p, frame_time(), video->time_base);
    const int r = ff().av_interleaved_write_frame(fmt, p);
    ff().av_packet_free(&p);
    if (r < 0) *error = fail_io(r, "a video frame");
    if (r >= 0) ++pictures_written;
    return r >= 0 && encode_sound(false, error);
  }

  // The sound's samples (at the encoder's rate) that the pictures written
  // so far cover: the sound is encoded only that far as the run goes, so a
  // video cut short by a signal ends its sound with its pictures.
  int64_t sound_for_pictures() const {
    return static_cast<int64_t>(__int128{pictures_written} * settings.rate.den * sound_enc->sample_rate /
                                settings.rate.num);
  }

  // The sound's encoder, the stream and the header; then the pictures held.
  bool start(int rate, int channels, std::string* error) {
    const bool global = (fmt->oformat->flags & AVFMT_GLOBALHEADER) != 0;
    sound_enc = open_sound_encoder(settings.container, rate, channels, global, error);
    if (!sound_enc) return false;
    audio = ff().avformat_new_stream(fmt, nullptr);
    if (!audio) {
      *error = "out of memory";
      return false;
    }
    ff().avcodec_parameters_from_context(audio->codecpar, sound_enc);
    audio->time_base = sound_enc->time_base;
    fifo = ff().av_audio_fifo_alloc(sound_enc->sample_fmt, channels, 1 << 14);
    sound_frame = ff().av_frame_alloc();
    if (!fifo || !sound_frame) {
      *error = "out of memory";
      return false;
    }
    AVDictionary* options = nullptr;
    // A stream cannot be gone back in: an .mp4 there is fragmented.
    if (stream && settings.container == Container::mp4)
      ff().av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    const int r = ff().avformat_write_header(fmt, &options);
    ff().av_dict_free(&options);
    if (r < 0) {
      *error = fail_io(r, "the header");
      return false;
    }
    header = true;
    Packets waiting = std::move(held);
    held.clear();
    held_bytes = 0;
    return write_pictures(std::move(waiting), error);
  }

  // The source's format: samples from it are converted to the encoder's.
  bool take_source(int rate, int channels, std::string* error) {
    if (provisional) {
      // What the stand-in's converter holds back goes on first.
      if (!convert(nullptr, 0, error)) return false;
      ff().swr_free(&resampler);
      provisional = false;
      skip_frames = static_cast<int64_t>(__int128{source_frames} * rate / sound_rate);
      source_frames = skip_frames;
    }
    sound_rate = rate;
    sound_channels = channels;
    if (!header && !start(rate, channels, error)) return false;
    AVChannelLayout in_layout{};
    ff().av_channel_layout_default(&in_layout, channels);
    const int r = ff().swr_alloc_set_opts2(&resampler, &sound_enc->ch_layout, sound_enc->sample_fmt,
                                           sound_enc->sample_rate, &in_layout, AV_SAMPLE_FMT_S16, rate, 0, nullptr);
    ff().av_channel_layout_uninit(&in_layout);
    if (r < 0 || ff().swr_init(resampler) < 0) {
      *error = "cannot convert the sound for the video";
      return false;
    }
    return true;
  }

  // Samples from the converter into the FIFO, and whole frames on to the encoder.
  bool convert(const uint8_t* in, int frames, std::string* error) {
    const int room = ff().swr_get_out_samples(resampler, frames);
    if (room > converted_room) {
      if (converted) ff().av_freep(&converted[0]);
      ff().av_freep(&converted);
      if (ff().av_samples_alloc_array_and_samples(&converted, nullptr, sound_enc->ch_layout.nb_channels, room,
                                                  sound_enc->sample_fmt, 0) < 0) {
        *error = "out of memory";
        return false;
      }
      converted_room = room;
    }
    const uint8_t* planes[1] = {in};
    // Nothing in and nothing held back (FLAC at the sound's own rate): no
    // buffer was ever needed, and nothing comes out.
    const int made = room > 0 ? ff().swr_convert(resampler, converted, room, in ? planes : nullptr, frames) : 0;
    if (made < 0 || (made > 0 && ff().av_audio_fifo_write(fifo, reinterpret_cast<void**>(converted), made) < made)) {
      *error = "cannot convert the sound for the video";
      return false;
    }
    return encode_sound(false, error);
  }

  // Silence after the sound's end, so it lasts as long as the pictures: a
  // run that never played, or ended before its first sound, still has a
  // sound stream (an .mp4 leaves out a stream without samples).
  bool pad_sound_to(int64_t pictures, std::string* error) {
    using Wide = __int128;
    const Wide wanted = (Wide{pictures} * settings.rate.den * sound_rate + settings.rate.num - 1) / settings.rate.num;
    const std::vector<int16_t> zeros(size_t{4096} * static_cast<size_t>(sound_channels), 0);
    for (int64_t left = static_cast<int64_t>(wanted) - source_frames; left > 0;) {
      const int n = static_cast<int>(std::min<int64_t>(left, 4096));
      if (!convert(reinterpret_cast<const uint8_t*>(zeros.data()), n, error)) return false;
      source_frames += n;
      left -= n;
    }
    return true;
  }

  // Whole frames of the sound on to the encoder, as far as the pictures
  // written cover them (or up to `until` samples); with last, the rest up to
  // `until`, and the encoder's own tail.
  bool encode_sound(bool last, std::string* error, int64_t until = -1) {
    if (!sound_enc) return true;
    const int size = sound_enc->frame_size > 0 ? sound_enc->frame_size : 4096;
    const int64_t covered = until >= 0 ? until : last ? INT64_MAX : sound_for_pictures();
    for (;;) {
      const int64_t room = covered - sound_pts;
      const int held = ff().av_audio_fifo_size(fifo);
      const bool whole = held >= size && room >= size;
      if (!whole && !(last && held > 0 && room > 0)) break;
      const int n = static_cast<int>(std::min<int64_t>({size, held, room}));
      ff().av_frame_unref(sound_frame);
      sound_frame->nb_samples = n;
      sound_frame->format = sound_enc->sample_fmt;
      sound_frame->sample_rate = sound_enc->sample_rate;
      ff().av_channel_layout_copy(&sound_frame->ch_layout, &sound_enc->ch_layout);
      if (ff().av_frame_get_buffer(sound_frame, 0) < 0 ||
          ff().av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound_frame->data), n) < n) {
        *error = "out of memory";
        return false;
      }
      sound_frame->pts = sound_pts;
      sound_pts += n;
      if (!send_sound(sound_frame, error)) return false;
    }
    return !last || send_sound(nullptr, error);
  }

  bool send_sound(AVFrame* frame, std::string* error) {
    int r = ff().avcodec_send_frame(sound_enc, frame);
    if (r < 0) {
      *error = av_error("cannot encode the sound", r);
      return false;
    }
    AVPacket* p = ff().av_packet_alloc();
    while ((r = ff().avcodec_receive_packet(sound_enc, p)) == 0) {
      p->stream_index = audio->index;
      ff().av_packet_rescale_ts(p, sound_enc->time_base, audio->time_base);
      r = ff().av_interleaved_write_frame(fmt, p);
      if (r < 0) {
        ff().av_packet_free(&p);
        *error = fail_io(r, "the sound");
        return false;
      }
    }
    ff().av_packet_free(&p);
    return true;
  }
};

VideoFile::VideoFile() = default;
VideoFile::~VideoFile() = default;

const std::string& VideoFile::name() const {
  // The static empty string lets a reference be returned when no file is open.
  static const std::string none;
  return impl_ ? impl_->out.name() : none;
}

// parts is made last in open(), so it is still null after an open that failed on the way.
int64_t VideoFile::frames() const { return impl_ && impl_->parts ? impl_->parts->frames() : 0; }

bool VideoFile::interrupted() const { return impl_ && impl_->out.interrupted(); }

bool VideoFile::open(const std::string& path, const VideoSettings& settings, const std::atomic<int>* stop,
                     std::string* error) {
  if (!load_ffmpeg(error)) return false;
  impl_ = std::make_unique<Impl>();
  error_.clear();
  Impl& v = *impl_;
  v.settings = settings;
  v.stop = stop;
  v.out.stop_on(stop);
  if (path == "-") {
    v.out.open_stdout();
  } else if (!v.out.open(path, error)) {
    return false;
  }
  v.stream = !v.out.can_rewrite();
  // FFmpeg's own lines would mix with the recorder's: its failures come back
  // as codes, which the messages carry.
  ff().av_log_set_level(AV_LOG_QUIET);
  if (ff().avformat_alloc_output_context2(&v.fmt, nullptr, muxer_name(settings.container), nullptr) < 0 || !v.fmt) {
    *error = "cannot write " + v.out.name() + ": this FFmpeg has no " + extension_of(settings.container) + " muxer";
    return false;
  }
  auto* buffer = static_cast<uint8_t*>(ff().av_malloc(kIoBuffer));
  v.io = buffer ? ff().avio_alloc_context(buffer, kIoBuffer, 1, &v, nullptr, &Impl::write_cb,
                                          v.stream ? nullptr : &Impl::seek_cb)
                : nullptr;
  if (!v.io) {
    ff().av_free(buffer);
    *error = "out of memory";
    return false;
  }
  v.io->seekable = v.stream ? 0 : AVIO_SEEKABLE_NORMAL;
  v.fmt->pb = v.io;
  // The same run gives the same bytes: no random identifiers (Matroska's
  // segment id), dates or library versions in the file.
  v.fmt->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
  // Each stream's packets wait for the other's, however far apart they come.
  v.fmt->max_interleave_delta = 0;

  const bool global = (v.fmt->oformat->flags & AVFMT_GLOBALHEADER) != 0;
  v.pictures.container = settings.container;
  v.pictures.width = settings.width;
  v.pictures.height = settings.height;
  v.pictures.rate = settings.rate;
  v.pictures.native = settings.native;
  // Each part of a lossy video starts a fresh encoder with a keyframe, its
  // only one: parts of two and a half seconds, as keyframes cost a fortieth
  // of the file for each second between them here. FFV1 codes every frame
  // alone: half a second, so the last part, which one worker does alone, is
  // short.
  const int64_t tenths = each_frame_alone(settings.container) ? 5 : 25;
  v.pictures.part_frames =
      static_cast<int>((settings.rate.num * tenths + 10 * settings.rate.den - 1) / (10 * settings.rate.den));
  v.pictures.keyframe_every = each_frame_alone(settings.container) ? 1 : v.pictures.part_frames;
  v.pictures.global_header = global;
  v.pictures.threads = settings.encoder_threads;
  // One encoder now for the stream's header, and to find out before the run
  // that the encoders are there.
  AVCodecContext* first = open_picture_encoder(v.pictures, error);
  if (!first) return false;
  v.video = ff().avformat_new_stream(v.fmt, nullptr);
  if (!v.video) {
    ff().avcodec_free_context(&first);
    *error = "out of memory";
    return false;
  }
  ff().avcodec_parameters_from_context(v.video->codecpar, first);
  v.video->time_base = first->time_base;
  v.video->sample_aspect_ratio = first->sample_aspect_ratio;
  v.video->avg_frame_rate = v.video->r_frame_rate = first->framerate;
  ff().avcodec_free_context(&first);
  AVCodecContext* sound = open_sound_encoder(settings.container, 44000, 2, global, error);
  if (!sound) return false;
  ff().avcodec_free_context(&sound);
  v.parts = std::make_unique<PartEncoders>(v.pictures, settings.encoders, settings.packet_room);
  return true;
}

bool VideoFile::picture(std::shared_ptr<const Shown> shown) {
  if (!impl_ || failed()) return false;
  Impl& v = *impl_;
  if (!v.parts->add(std::move(shown), [&v] { return v.stopping(); })) {
    error_ = v.parts->error();
    return false;
  }
  if (!v.write_pictures(v.parts->take(PartEncoders::Take::done), &error_)) return false;
  // A run that has not played after a while: the sound takes the default
  // format, and silence stands for it until it comes.
  if (!v.header && v.parts->frames() * v.settings.rate.den >= kHeldSeconds * v.settings.rate.num &&
      !v.start(kDefaultSoundRate, 1, &error_))
    return false;
  return true;
}

void VideoFile::silence_until(int64_t t_ns) {
  if (!impl_ || failed() || !impl_->header) return;
  Impl& v = *impl_;
  if (v.sound_rate > 0 && !v.provisional) return;
  if (!v.provisional) {
    if (!v.take_source(kDefaultSoundRate, 1, &error_)) return;
    v.provisional = true;
  }
  const int64_t wanted = static_cast<int64_t>(__int128{t_ns} * kDefaultSoundRate / 1'000'000'000);
  const std::vector<int16_t> zeros(4096, 0);
  while (v.source_frames < wanted) {
    const int n = static_cast<int>(std::min<int64_t>(wanted - v.source_frames, 4096));
    if (!v.convert(reinterpret_cast<const uint8_t*>(zeros.data()), n, &error_)) return;
    v.source_frames += n;
  }
}

void VideoFile::sound_format(int rate_hz, int channels) {
  if (!impl_ || failed() || (impl_->sound_rate > 0 && !impl_->provisional)) return;
  Impl& v = *impl_;
  // Whether the pictures held so far outgrew their room decides the sound's
  // format: counted over the whole parts before this moment, however far
  // the encoders have got with them, so every run decides alike (a run cut
  // short by a signal does not wait for them).
  if (!v.header && !v.stopping() &&
      !v.write_pictures(v.parts->take(PartEncoders::Take::closed, [&v] { return v.stopping(); }), &error_))
    return;
  v.take_source(rate_hz, channels, &error_);
}

bool VideoFile::sound(std::span<const int16_t> samples) {
  if (!impl_ || failed()) return false;
  Impl& v = *impl_;
  if (!v.resampler) {
    error_ = "cannot write " + v.out.name() + ": sound before its format";
    return false;
  }
  if (v.provisional) return true;  // its time is covered by silence until its format comes
  int frames = static_cast<int>(samples.size() / static_cast<size_t>(v.sound_channels));
  v.source_frames += frames;
  // The time the silence covered.
  const int skip = static_cast<int>(std::min<int64_t>(v.skip_frames, frames));
  v.skip_frames -= skip;
  frames -= skip;
  const int16_t* from = samples.data() + static_cast<size_t>(skip) * static_cast<size_t>(v.sound_channels);
  return frames == 0 || v.convert(reinterpret_cast<const uint8_t*>(from), frames, &error_);
}

bool VideoFile::finish(std::string* error) {
  if (!impl_) {
    *error = "no video file open";
    return false;
  }
  Impl& v = *impl_;
  if (!failed()) {
    // Every frame goes in; the sound goes on to its end while the encoders
    // finish their parts. Stopping, also while they do: the video ends with
    // the pictures they have finished, not waiting for the rest.
    Packets last;
    bool sound_ok = true;
    if (!v.stopping()) {
      v.parts->close();
      sound_ok = !v.header || v.sound_rate == 0 ||
                 (v.pad_sound_to(v.parts->frames(), &error_) && v.convert(nullptr, 0, &error_) &&
                  v.encode_sound(false, &error_, INT64_MAX));
      if (sound_ok) last = v.parts->take(PartEncoders::Take::all, [&v] { return v.stopping(); });
    }
    if (sound_ok && v.stopping()) {
      Packets rest = v.parts->abandon();
      last.insert(last.end(), rest.begin(), rest.end());
    }
    if (!sound_ok) {
      free_packets(last);
    } else if (!v.write_pictures(std::move(last), &error_)) {
    } else if (!v.parts->error().empty() && !v.stopping()) {
      error_ = v.parts->error();
    } else if (v.sound_rate == 0 && !v.take_source(kDefaultSoundRate, 1, &error_)) {
    } else if (!v.header && !v.start(v.sound_rate, v.sound_channels, &error_)) {
    } else if (v.pad_sound_to(v.parts->handed_back(), &error_) && v.convert(nullptr, 0, &error_) &&
               v.encode_sound(true, &error_, v.stopping() ? v.sound_for_pictures() : -1)) {
      const int r = ff().av_write_trailer(v.fmt);
      ff().avio_flush(v.io);
      if (r < 0 || !v.io_error.empty()) error_ = v.fail_io(r, "the end of the file");
      else if (!v.out.commit(&error_)) {}
    }
  }
  if (failed()) {
    *error = error_;
    v.out.discard();
    return false;
  }
  return true;
}

}  // namespace loader::video
