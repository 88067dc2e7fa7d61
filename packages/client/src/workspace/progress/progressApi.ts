import { client } from '../../core/rpc';

export interface DayAdded {
  /** The writer's local day, "YYYY-MM-DD". */
  date: string;
  /** Net characters: what was written minus what was deleted. */
  added: number;
}

export interface DayTotal {
  date: string;
  /** The manuscript's size at the end of the day. */
  chars: number;
}

export interface ChapterSize {
  id: string;
  title: string;
  chars: number;
}

export interface WritingStats {
  /** Oldest first; the last entry is today. */
  days: DayAdded[];
  total: DayTotal[];
  chapters: ChapterSize[];
  /** Days in a row with a save, up to today (or yesterday while today has none yet). */
  streak: number;
  today: string;
  /** Characters a day the writer aims for; 0 when none is set. */
  dailyGoal: number;
}

export const PROGRESS_DAYS = 30;
export const MAX_DAILY_GOAL = 1_000_000;

export function fetchWritingStats(docId: string): Promise<WritingStats> {
  return client.rpc<WritingStats>('stats.writing', { docId, days: PROGRESS_DAYS });
}

export function saveDailyGoal(docId: string, dailyGoal: number): Promise<{ dailyGoal: number }> {
  return client.rpc<{ dailyGoal: number }>('stats.setGoal', { docId, dailyGoal });
}
