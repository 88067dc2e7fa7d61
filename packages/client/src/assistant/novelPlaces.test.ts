import { parsePlace, resolvePlace } from './novelPlaces';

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
});
