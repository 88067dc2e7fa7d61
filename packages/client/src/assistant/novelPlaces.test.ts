import { parsePlace, placeIn, resolvePlace } from './novelPlaces';

const chapters = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
const paragraphs = { b: [{ id: 'b1' }, { id: 'b2' }] };

describe('places named by a whole-novel review', () => {
  it.each([
    ['ch2', { chapterId: 'b' }],
    ['ch2-p2', { chapterId: 'b', paragraphId: 'b2' }],
    ['ch2-p9', { chapterId: 'b' }],
    ['ch3-p1', { chapterId: 'c' }],
    ['ch4', null],
    ['ch0', null],
    ['ch2-p0', null],
    ['chapter2', null],
    ['ch2-p1x', null],
    ['__proto__', null],
  ])('%s', (place, expected) => {
    const parsed = parsePlace(place);
    expect(parsed && resolvePlace(parsed, chapters, paragraphs)).toEqual(expected);
  });

  it('only the review forms count as places', () => {
    expect(parsePlace('ch12-p3')).toEqual({ chapter: 12, paragraph: 3 });
    expect(parsePlace('top')).toBeNull();
  });

  it('a chapter the review read is found by its id wherever it is now, and not at all once deleted', () => {
    const read = placeIn({ chapter: 1, paragraph: 2 }, ['b', 'a', 'c']);
    expect(read).toEqual({ chapter: 1, paragraph: 2, chapterId: 'b' });
    expect(resolvePlace(read, chapters, paragraphs)).toEqual({ chapterId: 'b', paragraphId: 'b2' });
    expect(resolvePlace(placeIn({ chapter: 1 }, ['gone']), chapters, paragraphs)).toBeNull();
    // A position the kept order does not reach stays a position.
    expect(placeIn({ chapter: 4 }, ['b', 'a', 'c'])).toEqual({ chapter: 4 });
  });
});
