/**
 * Node (20 among others) reads "windows-1252" as ISO-8859-1, so bytes 80–9F, where Windows
 * keeps its curly quotes and dashes, come out as control codes; browsers follow the Encoding
 * Standard. The import's tests run in Node, so there the decoder gets the standard's table for
 * those 32 bytes. Nothing changes where the runtime is right.
 */
const HIGH =
  '\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f' +
  '\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178';

const Native = globalThis.TextDecoder;

if (new Native('windows-1252').decode(Uint8Array.of(0x80)) !== '\u20ac') {
  class StandardTextDecoder extends Native {
    override decode(input?: AllowSharedBufferSource, options?: TextDecodeOptions): string {
      if (this.encoding !== 'windows-1252' || input === undefined) return super.decode(input, options);
      const bytes = ArrayBuffer.isView(input)
        ? new Uint8Array(input.buffer, input.byteOffset, input.byteLength)
        : new Uint8Array(input);
      let out = '';
      for (const b of bytes) out += b >= 0x80 && b <= 0x9f ? HIGH[b - 0x80] : String.fromCharCode(b);
      return out;
    }
  }
  globalThis.TextDecoder = StandardTextDecoder;
}

export {};
