import { charCount, cn, designPx, formatDateTime, getCurrentDraft } from './utils';

describe('charCount', () => {
  it.each([
    ['Chinese with a space and trailing line break', '你 好吗\n', 3],
    ['Latin letters with a space and a tab', 'a b\tc', 3],
    ['one emoji (outside the BMP)', '😀', 2],
    ['every \\s kind: NBSP, U+3000, U+2028/2029, BOM, VT, FF, en space', 'a\u00a0\u3000\u2028\u2029\ufeff\v\f\u2002b', 2],
    ['nothing', '', 0],
    ['not a text at all (a damaged reply)', 42 as unknown as string, 0],
  ])('%s', (_name, text, expected) => {
    expect(charCount(text)).toBe(expected);
  });

  it('leaves out exactly the code units a regular expression calls space', () => {
    const wrong: string[] = [];
    for (let c = 0; c <= 0xffff; c++) {
      const unit = String.fromCharCode(c);
      if (charCount(unit) !== (/\s/.test(unit) ? 0 : 1)) wrong.push(`U+${c.toString(16)}`);
    }
    expect(wrong).toEqual([]);
  });
});

describe('formatDateTime', () => {
  it('pads month, day, hour and minute in local time', () => {
    expect(formatDateTime(new Date(2025, 2, 5, 9, 7).getTime())).toBe('2025-03-05 09:07');
    expect(formatDateTime(new Date(2025, 11, 31, 23, 59).toISOString())).toBe('2025-12-31 23:59');
  });
});

describe('small helpers', () => {
  it('cn joins truthy parts', () => {
    expect(cn('a', false, null, undefined, '', 'b', 0)).toBe('a b');
  });
  it('designPx adds px', () => {
    expect(designPx(12)).toBe('12px');
  });
  it('getCurrentDraft falls back to the first version', () => {
    const versions = [{ id: 'v1' }, { id: 'v2' }];
    expect(getCurrentDraft(versions, 'v2')).toBe(versions[1]);
    expect(getCurrentDraft(versions, 'nope')).toBe(versions[0]);
    expect(getCurrentDraft([], 'v1')).toBeUndefined();
  });
});
