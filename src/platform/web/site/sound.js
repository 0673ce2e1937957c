// The echoes to hear and to keep: the clap in the room played through the speakers, and a sound as a
// WAV file. Nothing plays, and no audio starts, before the user asks.

/// A mono 16-bit PCM WAV file of `samples` (an Int16Array) at `rate` samples a second, as bytes.
export function wavBytes(samples, rate) {
  const bytes = new ArrayBuffer(44 + samples.length * 2);
  const v = new DataView(bytes);
  const tag = (at, s) => { for (let k = 0; k < 4; k++) v.setUint8(at + k, s.charCodeAt(k)); };
  tag(0, 'RIFF'); v.setUint32(4, 36 + samples.length * 2, true); tag(8, 'WAVE');
  tag(12, 'fmt '); v.setUint32(16, 16, true); v.setUint16(20, 1, true); v.setUint16(22, 1, true);
  v.setUint32(24, rate, true); v.setUint32(28, rate * 2, true); v.setUint16(32, 2, true); v.setUint16(34, 16, true);
  tag(36, 'data'); v.setUint32(40, samples.length * 2, true);
  for (let n = 0; n < samples.length; n++) v.setInt16(44 + 2 * n, samples[n], true);
  return bytes;
}

let audio = null;
/// What the tests read: the audio context once made, and how many sounds were played.
export const played = { audio: null, count: 0 };

/// Plays `sound` ({rate, samples}) once.
export function play(sound) {
  // Made on the first request only.
  if (!audio) played.audio = audio = new AudioContext();
  const buffer = audio.createBuffer(1, sound.samples.length, sound.rate);
  const channel = buffer.getChannelData(0);
  for (let n = 0; n < sound.samples.length; n++) channel[n] = sound.samples[n] / 32768;
  const source = audio.createBufferSource();
  source.buffer = buffer;
  source.connect(audio.destination);
  if (audio.state === 'suspended') audio.resume();
  source.start();
  played.count++;
}
